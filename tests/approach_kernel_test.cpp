// The approach search at each of its widths against Approaching applied to
// one neighbour at a time.
#include "ball.h"
#include "broad_phase/approach_kernel.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

static int Lanes(ApproachWidth width) { return width == ApproachWidth::kFour ? 4 : 1; }

// Found by argument-dependent lookup, so beside ApproachWidth.
static void PrintTo(ApproachWidth width, std::ostream* out) { *out << Lanes(width) << " wide"; }

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kNoLimit = std::numeric_limits<int>::max();

// Neighbours that stay put and stay still: not approaching the probe, which
// sits at (400, 300) and moves right.
constexpr BallMotion kParting{430, 300, 9, 0};
// One straight ahead that comes towards it.
constexpr BallMotion kComing{430, 300, -1, 0};

struct ApproachCase {
  const char* name;
  BallMotion probe;
  std::vector<BallMotion> others;  // ball k of the list is others[k]
  std::vector<int> indices;        // the neighbours searched, in order
  int limit;
  int found;  // the position in `indices` Approaching stops at: keeps each case on its edge
};

std::vector<ApproachCase> Cases() {
  const BallMotion probe{400, 300, 1, 0};
  std::vector<BallMotion> crowd(40, kParting);
  std::vector<int> all;
  for (int k = 0; k < 40; ++k) all.push_back(k);
  auto comingAt = [&](std::vector<int> at) {
    std::vector<BallMotion> others = crowd;
    for (int k : at) others[k] = kComing;
    return others;
  };
  return {
      {"the first of a round", probe, comingAt({0, 2}), all, kNoLimit, 0},
      {"the last of a round", probe, comingAt({3, 4}), all, kNoLimit, 3},
      {"the second round", probe, comingAt({5, 7}), all, kNoLimit, 5},
      {"none: every round, then a tail", probe, crowd, {0, 1, 2, 3, 4, 5, 6, 7, 8}, kNoLimit, 9},
      {"only in the tail", probe, comingAt({8}), {0, 1, 2, 3, 4, 5, 6, 7, 8}, kNoLimit, 8},
      // Indices that are not consecutive, gathered from all over the list.
      {"scattered indices", probe, comingAt({31}), {2, 9, 17, 23, 30, 31, 39}, kNoLimit, 5},
      // A limit inside a round stops the search there, before an approaching
      // ball past it.
      {"the limit inside a round", probe, comingAt({7}), all, 6, 6},
      {"the limit inside a round, one before it", probe, comingAt({5}), all, 6, 5},
      {"the limit at the start", probe, comingAt({0}), all, 0, 0},
      {"nothing to search", probe, crowd, {}, kNoLimit, 0},
      // A NaN anywhere makes the sum NaN, which approaches; so does a sum
      // just below zero. A zero sum (at one spot, or moving alike) does not.
      {"a NaN speed approaches", probe, [&] {
         std::vector<BallMotion> o = crowd;
         o[2].yspeed = kNaN;
         return o;
       }(), all, kNoLimit, 2},
      {"a NaN place approaches", probe, [&] {
         std::vector<BallMotion> o = crowd;
         o[1].x = kNaN;
         return o;
       }(), all, kNoLimit, 1},
      {"zero sums do not approach", probe, [&] {
         std::vector<BallMotion> o = crowd;
         o[0] = {400, 300, -5, 7};  // exactly the same spot
         o[1] = {430, 300, 1, 0};   // moving alike
         o[2] = {400, 330, 5, 0};   // across the line between them
         o[3] = {430, 300, 0.999999f, 0};
         return o;
       }(), all, kNoLimit, 3},
      // The differences are rounded to float before they are multiplied:
      // 1e8 - 0.5 is 1e8 in float, and the sum is then 0, not -0.5.
      {"differences rounded to float", {0.5f, 0, 0, 1e8f}, [&] {
         std::vector<BallMotion> o = crowd;
         for (BallMotion& m : o) m = {1e8f, 1, 1, 0};
         o[6] = {1e8f, 2, 1, 0};
         return o;
       }(), all, kNoLimit, 6},
  };
}

int ByOneAtATime(const ApproachCase& c) {
  int k = 0;
  while (k < static_cast<int>(c.indices.size()) && c.indices[k] < c.limit &&
         !Approaching(c.probe, c.others[c.indices[k]])) {
    ++k;
  }
  return k;
}

class ApproachKernel : public testing::TestWithParam<ApproachWidth> {};

TEST_P(ApproachKernel, StopsWhereApproachingStops) {
  const ApproachWidth width = GetParam();
  if (width > WidestApproachWidth()) {
    GTEST_SKIP() << "this processor has no " << Lanes(width) << "-wide approach search";
  }
  for (const ApproachCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ByOneAtATime(c), c.found) << "the case is not on its edge";
    const int* begin = c.indices.data();
    const int* end = begin + c.indices.size();
    EXPECT_EQ(NextApproaching(c.probe, c.others.data(), begin, end, c.limit, width) - begin, c.found);
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, ApproachKernel, testing::Values(ApproachWidth::kOne, ApproachWidth::kFour),
                         [](const testing::TestParamInfo<ApproachWidth>& info) {
                           return std::to_string(Lanes(info.param)) + "Wide";
                         });

}  // namespace
