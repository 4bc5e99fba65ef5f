// The contact test of ball.h applied to many balls at once: four at a time
// with SSE2 where the reach allows it, one at a time otherwise.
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

// Writes from `out` the id of every ball of `columns` that Touch accepts
// against `probe`, in column order, and returns the new end. It may write up
// to three slots past that end. `widestHalf` is at least every half in
// `columns`.
int* GatherTouching(const ContactColumns& columns, const BallSpot& probe, int widestHalf, int* out);

#endif
