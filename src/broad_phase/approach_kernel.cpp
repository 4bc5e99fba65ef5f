// The approach test, four neighbours at a time.
//
// The wide path makes the same operations as Approaching: each difference is
// taken in double and rounded to float, as it is stored there, then widened
// again for the sum of products, which is tested as !(sum >= 0), so that a
// NaN sum approaches. Nothing is fused: the products are rounded before they
// are added, as -ffp-contract=off keeps them in the scalar code.
#include "broad_phase/approach_kernel.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TOLVANE_AVX2_APPROACH 1
#endif

namespace {

const int* NextOneAtATime(const BallMotion& one, const BallMotion* motions, const int* next, const int* last,
                          int limit) {
  while (next != last && *next < limit && !Approaching(one, motions[*next])) ++next;
  return next;
}

#ifdef TOLVANE_AVX2_APPROACH
// float(d(b) - d(a)), widened back to double: a difference as Approaching
// stores it.
__attribute__((target("avx2"))) __m256d Difference(__m128 b, __m256d a) {
  return _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_sub_pd(_mm256_cvtps_pd(b), a)));
}

__attribute__((target("avx2"))) const int* NextFourAtATime(const BallMotion& one, const BallMotion* motions,
                                                            const int* next, const int* last, int limit) {
  const __m256d x = _mm256_set1_pd(static_cast<double>(one.x));
  const __m256d y = _mm256_set1_pd(static_cast<double>(one.y));
  const __m256d xspeed = _mm256_set1_pd(static_cast<double>(one.xspeed));
  const __m256d yspeed = _mm256_set1_pd(static_cast<double>(one.yspeed));
  // The indices increase, so a round whose last is below the limit is
  // below it throughout.
  while (last - next >= 4 && next[3] < limit) {
    __m128 a = _mm_loadu_ps(&motions[next[0]].x);
    __m128 b = _mm_loadu_ps(&motions[next[1]].x);
    __m128 c = _mm_loadu_ps(&motions[next[2]].x);
    __m128 d = _mm_loadu_ps(&motions[next[3]].x);
    _MM_TRANSPOSE4_PS(a, b, c, d);  // now the four xs, ys, xspeeds, yspeeds
    const __m256d x21 = Difference(a, x);
    const __m256d y21 = Difference(b, y);
    const __m256d vx21 = Difference(c, xspeed);
    const __m256d vy21 = Difference(d, yspeed);
    const __m256d sum = _mm256_add_pd(_mm256_mul_pd(vx21, x21), _mm256_mul_pd(vy21, y21));
    const int approaching = _mm256_movemask_pd(_mm256_cmp_pd(sum, _mm256_setzero_pd(), _CMP_NGE_UQ));
    if (approaching != 0) return next + __builtin_ctz(static_cast<unsigned>(approaching));
    next += 4;
  }
  return NextOneAtATime(one, motions, next, last, limit);
}
#endif

}  // namespace

ApproachWidth WidestApproachWidth() {
#ifdef TOLVANE_AVX2_APPROACH
  // Asked of the processor once.
  static const bool four = __builtin_cpu_supports("avx2");
  if (four) return ApproachWidth::kFour;
#endif
  return ApproachWidth::kOne;
}

const int* NextApproaching(const BallMotion& one, const BallMotion* motions, const int* next, const int* last,
                           int limit) {
  return NextApproaching(one, motions, next, last, limit, ApproachWidth::kFour);
}

const int* NextApproaching(const BallMotion& one, const BallMotion* motions, const int* next, const int* last,
                           int limit, ApproachWidth width) {
  static const ApproachWidth widest = WidestApproachWidth();
#ifdef TOLVANE_AVX2_APPROACH
  if (width != ApproachWidth::kOne && widest == ApproachWidth::kFour) {
    return NextFourAtATime(one, motions, next, last, limit);
  }
#else
  (void)width;
  (void)widest;
#endif
  return NextOneAtATime(one, motions, next, last, limit);
}
