// The approach test of ball.h applied to many neighbours at once: four at a
// time with AVX2 where the processor has it, one at a time otherwise.
//
// In a heap most touching pairs are resting or parting: a ball's approach
// tests run on, neighbour after neighbour, against one velocity that changes
// only when a pair responds. So they can be made several at once, and the
// search restarted after each response.
#ifndef TOLVANE_APPROACH_KERNEL_H
#define TOLVANE_APPROACH_KERNEL_H

#include "ball.h"

enum class ApproachWidth { kOne, kFour };

// The widest this build and this processor can use.
ApproachWidth WidestApproachWidth();

// The first of the balls `motions[*k]` for k in [next, last), with *k below
// `limit`, that Approaching(one, ...) accepts; or the first index at or past
// the limit; or last. The indices are increasing. It tests as many at once
// as it can, or as `width` at most.
const int* NextApproaching(const BallMotion& one, const BallMotion* motions, const int* next, const int* last,
                           int limit);
const int* NextApproaching(const BallMotion& one, const BallMotion* motions, const int* next, const int* last,
                           int limit, ApproachWidth width);

#endif
