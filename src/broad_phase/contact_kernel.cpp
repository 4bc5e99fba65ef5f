// The contact test of ball.h applied to many balls at once.
//
// Every wide path makes the same operations as Touch: each offset is taken in
// double and truncated to int, then a*a + b*b <= r*r in integers. Their
// squares are summed from magnitudes capped at 32767, which is exact while
// every r fits in kSquareTestReach: a capped magnitude still fails the test.
#include "broad_phase/contact_kernel.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __wasm_simd128__
#include "broad_phase/contact_kernel_wasm.h"
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TOLVANE_AVX512_KERNEL 1
#endif

namespace {

// The rest one at a time, and everything where no wide path applies.
int* GatherOne(const ContactColumns& columns, const BallSpot& probe, int k, int* out) {
  for (; k < columns.count; ++k) {
    *out = columns.ids[k];
    out += Touch(probe, BallSpot{columns.xs[k], columns.ys[k], columns.halves[k]});
  }
  return out;
}

// The same for balls named by ids, from the k-th on.
int* GatherOneListed(const int* ids, int k, int count, const float* xs, const float* ys, const int* halves,
                     const BallSpot& probe, int* out) {
  for (; k < count; ++k) {
    const int id = ids[k];
    *out = id;
    out += Touch(probe, BallSpot{xs[id], ys[id], halves[id]});
  }
  return out;
}

#ifdef __SSE2__
// trunc(p - v) for each of the four floats of v, as Touch takes it.
__m128i TruncatedOffsets(__m128d p, __m128 v) {
  const __m128i low = _mm_cvttpd_epi32(_mm_sub_pd(p, _mm_cvtps_pd(v)));
  const __m128i high = _mm_cvttpd_epi32(_mm_sub_pd(p, _mm_cvtps_pd(_mm_movehl_ps(v, v))));
  return _mm_unpacklo_epi64(low, high);
}

// Which of four balls miss the probe at (px, py) with half ph, one bit a
// ball; the 16-bit saturation of the packing caps the magnitudes.
inline __attribute__((always_inline)) int MissesOfFour(__m128d px, __m128d py, __m128i ph, __m128 xs, __m128 ys, __m128i halves) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = TruncatedOffsets(px, xs);
  const __m128i b = TruncatedOffsets(py, ys);
  __m128i ab = _mm_packs_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
  ab = _mm_max_epi16(ab, _mm_subs_epi16(zero, ab));  // |a|, |b|
  const __m128i d2 = _mm_madd_epi16(ab, ab);
  // r is below 32768, so as 16-bit pairs it reads (r, 0): madd gives r*r.
  const __m128i r = _mm_add_epi32(ph, halves);
  return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(d2, _mm_madd_epi16(r, r))));
}

// Four balls at a time.
int* GatherFour(const ContactColumns& columns, const BallSpot& probe, int* out) {
  const int* ids = columns.ids;
  const __m128d px = _mm_set1_pd(static_cast<double>(probe.x));
  const __m128d py = _mm_set1_pd(static_cast<double>(probe.y));
  const __m128i ph = _mm_set1_epi32(probe.half);
  int k = 0;
  for (; k + 4 <= columns.count; k += 4) {
    const int miss = MissesOfFour(px, py, ph, _mm_loadu_ps(columns.xs + k), _mm_loadu_ps(columns.ys + k),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.halves + k)));
    // Each id is written, and kept by moving on past it only if it hit:
    // whether a ball touches is a coin toss in a heap, too dear to branch on.
    for (int lane = 0; lane < 4; ++lane) {
      *out = ids[k + lane];
      out += ((miss >> lane) & 1) ^ 1;
    }
  }
  return GatherOne(columns, probe, k, out);
}

// The same for four balls named by ids, their spots fetched one by one.
int* GatherFourListed(const int* ids, int count, const float* xs, const float* ys, const int* halves,
                      const BallSpot& probe, int* out) {
  const __m128d px = _mm_set1_pd(static_cast<double>(probe.x));
  const __m128d py = _mm_set1_pd(static_cast<double>(probe.y));
  const __m128i ph = _mm_set1_epi32(probe.half);
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const int i0 = ids[k], i1 = ids[k + 1], i2 = ids[k + 2], i3 = ids[k + 3];
    const int miss = MissesOfFour(px, py, ph, _mm_setr_ps(xs[i0], xs[i1], xs[i2], xs[i3]),
                                  _mm_setr_ps(ys[i0], ys[i1], ys[i2], ys[i3]),
                                  _mm_setr_epi32(halves[i0], halves[i1], halves[i2], halves[i3]));
    out[0] = i0;
    out += (miss & 1) ^ 1;
    out[0] = i1;
    out += ((miss >> 1) & 1) ^ 1;
    out[0] = i2;
    out += ((miss >> 2) & 1) ^ 1;
    out[0] = i3;
    out += ((miss >> 3) & 1) ^ 1;
  }
  return GatherOneListed(ids, k, count, xs, ys, halves, probe, out);
}
#endif

#ifdef TOLVANE_AVX512_KERNEL
// GCC 12 warns of the placeholder vectors inside its own AVX-512 intrinsics.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// min(|trunc(p - v)|, 32767) for each of the sixteen floats of v.
__attribute__((target("avx512f"))) __m512i CappedOffsets(__m512d p, __m512 v) {
  const __m256 low = _mm512_castps512_ps256(v);
  const __m256 high = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1));
  const __m256i a = _mm512_cvttpd_epi32(_mm512_sub_pd(p, _mm512_cvtps_pd(low)));
  const __m256i b = _mm512_cvttpd_epi32(_mm512_sub_pd(p, _mm512_cvtps_pd(high)));
  const __m512i both = _mm512_inserti64x4(_mm512_castsi256_si512(a), b, 1);
  // Out of range (and NaN) truncates to INT_MIN, whose magnitude, unsigned,
  // is past the cap too.
  return _mm512_min_epu32(_mm512_abs_epi32(both), _mm512_set1_epi32(32767));
}

// Sixteen balls at a time, the last few under a mask: the hits' ids are
// packed together and stored sixteen slots wide.
__attribute__((target("avx512f"))) int* GatherSixteen(const ContactColumns& columns, const BallSpot& probe,
                                                      int* out) {
  const __m512d px = _mm512_set1_pd(static_cast<double>(probe.x));
  const __m512d py = _mm512_set1_pd(static_cast<double>(probe.y));
  const __m512i ph = _mm512_set1_epi32(probe.half);
  for (int k = 0; k < columns.count; k += 16) {
    const int left = columns.count - k;
    const __mmask16 live = left >= 16 ? 0xFFFF : static_cast<__mmask16>((1u << left) - 1);
    const __m512i a = CappedOffsets(px, _mm512_maskz_loadu_ps(live, columns.xs + k));
    const __m512i b = CappedOffsets(py, _mm512_maskz_loadu_ps(live, columns.ys + k));
    const __m512i d2 = _mm512_add_epi32(_mm512_mullo_epi32(a, a), _mm512_mullo_epi32(b, b));
    const __m512i r = _mm512_add_epi32(ph, _mm512_maskz_loadu_epi32(live, columns.halves + k));
    const __mmask16 hit = _mm512_mask_cmple_epi32_mask(live, d2, _mm512_mullo_epi32(r, r));
    const __m512i ids = _mm512_maskz_loadu_epi32(live, columns.ids + k);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi32(hit, ids));
    out += __builtin_popcount(hit);
  }
  return out;
}

#pragma GCC diagnostic pop
#endif

}  // namespace

ContactWidth WidestContactWidth() {
#ifdef TOLVANE_AVX512_KERNEL
  // Asked of the processor once.
  static const bool sixteen = __builtin_cpu_supports("avx512f");
  if (sixteen) return ContactWidth::kSixteen;
#endif
#if defined(__SSE2__) || defined(__wasm_simd128__)
  return ContactWidth::kFour;
#else
  return ContactWidth::kOne;
#endif
}

int* GatherTouching(const ContactColumns& columns, const BallSpot& probe, int widestHalf, int* out) {
  return GatherTouching(columns, probe, widestHalf, out, ContactWidth::kSixteen);
}

int* GatherTouching(const ContactColumns& columns, const BallSpot& probe, int widestHalf, int* out,
                    ContactWidth width) {
  static const ContactWidth widest = WidestContactWidth();
  if (width > widest) width = widest;
  if (probe.half + widestHalf > kSquareTestReach) return GatherOne(columns, probe, 0, out);
#ifdef TOLVANE_AVX512_KERNEL
  if (width == ContactWidth::kSixteen) return GatherSixteen(columns, probe, out);
#endif
#ifdef __SSE2__
  if (width != ContactWidth::kOne) return GatherFour(columns, probe, out);
#elif defined(__wasm_simd128__)
  if (width != ContactWidth::kOne) {
    return GatherOne(columns, probe, columns.count / 4 * 4, GatherWholeFoursWasm(columns, probe, out));
  }
#endif
  return GatherOne(columns, probe, 0, out);
}

int* GatherTouchingListed(const int* ids, int count, const float* xs, const float* ys, const int* halves,
                          const BallSpot& probe, int widestHalf, int* out) {
  if (probe.half + widestHalf > kSquareTestReach) {
    return GatherOneListed(ids, 0, count, xs, ys, halves, probe, out);
  }
#ifdef __SSE2__
  return GatherFourListed(ids, count, xs, ys, halves, probe, out);
#elif defined(__wasm_simd128__)
  // Copied side by side a block at a time for the four-wide kernel, which
  // in WebAssembly has no cheap way to fetch scattered lanes.
  constexpr int kBlock = 64;
  int blockIds[kBlock], blockHalves[kBlock];
  float blockXs[kBlock], blockYs[kBlock];
  for (int k = 0; k < count; k += kBlock) {
    const int m = count - k < kBlock ? count - k : kBlock;
    for (int q = 0; q < m; ++q) {
      const int id = ids[k + q];
      blockIds[q] = id;
      blockXs[q] = xs[id];
      blockYs[q] = ys[id];
      blockHalves[q] = halves[id];
    }
    const ContactColumns columns{blockIds, blockXs, blockYs, blockHalves, m};
    out = GatherOne(columns, probe, m / 4 * 4, GatherWholeFoursWasm(columns, probe, out));
  }
  return out;
#else
  return GatherOneListed(ids, 0, count, xs, ys, halves, probe, out);
#endif
}
