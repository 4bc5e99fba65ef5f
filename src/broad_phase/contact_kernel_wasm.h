// The contact kernel's four-at-a-time path in the browser, on WebAssembly
// SIMD, which has no SSE2 of its own worth the name: emscripten's emulation
// of the SSE2 path is slower than testing one ball at a time.
#ifndef TOLVANE_WEB_CONTACT_KERNEL_H
#define TOLVANE_WEB_CONTACT_KERNEL_H

#include "broad_phase/contact_kernel.h"

// Gathers as GatherTouching does, over the first columns.count / 4 * 4
// balls only: the caller tests the rest one at a time. Every r must be within
// kSquareTestReach.
int* GatherWholeFoursWasm(const ContactColumns& columns, const BallSpot& probe, int* out);

#endif
