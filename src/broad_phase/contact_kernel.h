// The contact test of ball.h applied to many balls at once: sixteen at a
// time with AVX-512 or four at a time with SSE2 (or WebAssembly SIMD in the
// browser), where the processor has them and the reach allows it, one at a
// time otherwise.
#ifndef TOLVANE_CONTACT_KERNEL_H
#define TOLVANE_CONTACT_KERNEL_H

#include "ball.h"

// Balls laid out field by field, side by side, so that several can be
// tested at once; `ids` names each ball to the caller.
struct ContactColumns {
  const int* ids;
  const float* xs;
  const float* ys;
  const int* halves;
  int count;
};

// How many balls the kernel tests at once. Every width gives the same
// answers; only the cost differs.
enum class ContactWidth { kOne, kFour, kSixteen };

// The widest this build and this processor can use.
ContactWidth WidestContactWidth();

// The most slots past its end that GatherTouching may write.
constexpr int kContactOverrun = 15;

// Writes from `out` the id of every ball of `columns` that Touch accepts
// against `probe`, in column order, and returns the new end. It may write up
// to kContactOverrun slots past that end. `widestHalf` is at least every half
// in `columns`. It tests as many balls at once as it can, or as `width` at
// most.
int* GatherTouching(const ContactColumns& columns, const BallSpot& probe, int widestHalf, int* out);
int* GatherTouching(const ContactColumns& columns, const BallSpot& probe, int widestHalf, int* out,
                    ContactWidth width);

// Writes from `out` the id of every ball of `ids` (count of them) that Touch
// accepts against `probe`, in the order of `ids`, and returns the new end:
// ball id is at (xs[id], ys[id]) with half halves[id], every half at most
// `widestHalf`. It may write up to kContactOverrun slots past that end. For
// lists of balls scattered through the arrays.
int* GatherTouchingListed(const int* ids, int count, const float* xs, const float* ys, const int* halves,
                          const BallSpot& probe, int widestHalf, int* out);

#endif
