// The length of (x, y) as float, the same on every C library.
#ifndef TOLVANE_EXACT_HYPOT_H
#define TOLVANE_EXACT_HYPOT_H

#include <cmath>

// hypotf as glibc computes it: the squares and their sum in double from the
// float inputs, the square root in double, rounded once to float. The squares
// of floats are exact in double, so only the sum and the root round before
// the last rounding, and all three are correctly rounded IEEE operations that
// every platform performs alike. C libraries that compute hypotf otherwise
// (emscripten's musl among them) give other last bits for large lengths,
// which would change which balls touch. Infinity wins over NaN, as hypotf's
// contract says.
inline float ExactHypot(float x, float y) {
  if (std::isinf(x) || std::isinf(y)) return INFINITY;
  const double dx = static_cast<double>(x), dy = static_cast<double>(y);
  const double squares = dx * dx + dy * dy;
  return static_cast<float>(std::sqrt(squares));
}

#endif
