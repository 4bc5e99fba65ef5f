// Touch, four balls at a time, in WebAssembly SIMD.
//
// Each offset is taken in double, as Touch takes it. WebAssembly's truncation
// saturates, and turns NaN into 0, where Touch calls both a miss; so the
// magnitude is capped at 32767 in double first. That cap is a miss whatever
// the other axis says, since r is at most kSquareTestReach, and below it the
// truncated magnitude is Touch's |a| exactly (truncation is symmetric about
// zero). A NaN magnitude compares false and takes the cap too.
#include "broad_phase/contact_kernel_wasm.h"

#include <wasm_simd128.h>

namespace {

// min(|trunc(p - v)|, 32767) for each of the four floats of v.
v128_t CappedOffsets(v128_t p, v128_t v) {
  const v128_t cap = wasm_f64x2_splat(32767.0);
  const v128_t low = wasm_f64x2_promote_low_f32x4(v);
  const v128_t high = wasm_f64x2_promote_low_f32x4(wasm_i32x4_shuffle(v, v, 2, 3, 2, 3));
  // pmin(cap, m) is m < cap ? m : cap, so a NaN gives the cap.
  const v128_t a = wasm_i32x4_trunc_sat_f64x2_zero(wasm_f64x2_pmin(cap, wasm_f64x2_abs(wasm_f64x2_sub(p, low))));
  const v128_t b = wasm_i32x4_trunc_sat_f64x2_zero(wasm_f64x2_pmin(cap, wasm_f64x2_abs(wasm_f64x2_sub(p, high))));
  return wasm_i32x4_shuffle(a, b, 0, 1, 4, 5);
}

}  // namespace

int* GatherWholeFoursWasm(const ContactColumns& columns, const BallSpot& probe, int* out) {
  const int* ids = columns.ids;
  const v128_t px = wasm_f64x2_splat(static_cast<double>(probe.x));
  const v128_t py = wasm_f64x2_splat(static_cast<double>(probe.y));
  const v128_t ph = wasm_i32x4_splat(probe.half);
  for (int k = 0; k + 4 <= columns.count; k += 4) {
    const v128_t a = CappedOffsets(px, wasm_v128_load(columns.xs + k));
    const v128_t b = CappedOffsets(py, wasm_v128_load(columns.ys + k));
    const v128_t d2 = wasm_i32x4_add(wasm_i32x4_mul(a, a), wasm_i32x4_mul(b, b));
    const v128_t r = wasm_i32x4_add(ph, wasm_v128_load(columns.halves + k));
    const unsigned hit = wasm_i32x4_bitmask(wasm_i32x4_le(d2, wasm_i32x4_mul(r, r)));
    // As in the SSE2 path: every id written, and kept only if it hit.
    for (int lane = 0; lane < 4; ++lane) {
      *out = ids[k + lane];
      out += (hit >> lane) & 1;
    }
  }
  return out;
}
