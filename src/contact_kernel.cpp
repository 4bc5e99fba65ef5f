// The contact test of ball.h applied to many balls at once.
#include "contact_kernel.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

#ifdef __SSE2__
// trunc(p - v) for each of the four floats of v, as Touch takes it.
__m128i TruncatedOffsets(__m128d p, __m128 v) {
  const __m128i low = _mm_cvttpd_epi32(_mm_sub_pd(p, _mm_cvtps_pd(v)));
  const __m128i high = _mm_cvttpd_epi32(_mm_sub_pd(p, _mm_cvtps_pd(_mm_movehl_ps(v, v))));
  return _mm_unpacklo_epi64(low, high);
}
#endif

}  // namespace

int* GatherTouching(const ContactColumns& columns, const BallSpot& probe, int widestHalf, int* out) {
  const int count = columns.count;
  const int* ids = columns.ids;
  int k = 0;
#ifdef __SSE2__
  // Four balls at a time, with the very operations of Touch: each offset is
  // taken in double and truncated to int, then a*a + b*b <= r*r in integers.
  // The squares are summed from 16-bit magnitudes, which is exact while every
  // r fits in kSquareTestReach: a magnitude past 32767 saturates and still
  // fails the test.
  if (probe.half + widestHalf <= kSquareTestReach) {
    const __m128d px = _mm_set1_pd(static_cast<double>(probe.x));
    const __m128d py = _mm_set1_pd(static_cast<double>(probe.y));
    const __m128i ph = _mm_set1_epi32(probe.half);
    const __m128i zero = _mm_setzero_si128();
    for (; k + 4 <= count; k += 4) {
      const __m128i a = TruncatedOffsets(px, _mm_loadu_ps(columns.xs + k));
      const __m128i b = TruncatedOffsets(py, _mm_loadu_ps(columns.ys + k));
      __m128i ab = _mm_packs_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
      ab = _mm_max_epi16(ab, _mm_subs_epi16(zero, ab));  // |a|, |b|
      const __m128i d2 = _mm_madd_epi16(ab, ab);
      // r is below 32768, so as 16-bit pairs it reads (r, 0): madd gives r*r.
      const __m128i r = _mm_add_epi32(
          ph, _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.halves + k)));
      const int miss = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(d2, _mm_madd_epi16(r, r))));
      // Each id is written, and kept by moving on past it only if it hit:
      // whether a ball touches is a coin toss in a heap, too dear to branch on.
      for (int lane = 0; lane < 4; ++lane) {
        *out = ids[k + lane];
        out += ((miss >> lane) & 1) ^ 1;
      }
    }
  }
#else
  (void)widestHalf;
#endif
  // The rest one at a time, and everything where no wide path applies.
  for (; k < count; ++k) {
    *out = ids[k];
    out += Touch(probe, BallSpot{columns.xs[k], columns.ys[k], columns.halves[k]});
  }
  return out;
}
