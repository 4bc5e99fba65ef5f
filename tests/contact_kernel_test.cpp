// The contact kernel at each of its widths, and the grid built on it, against
// the contact rule applied one pair at a time.
#include "ball.h"
#include "broad_phase/ball_grid.h"
#include "broad_phase/contact_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

// Names a width in test names and messages by how many balls it takes.
static int Lanes(ContactWidth width) {
  switch (width) {
    case ContactWidth::kOne: return 1;
    case ContactWidth::kFour: return 4;
    case ContactWidth::kSixteen: return 16;
  }
  return 0;
}

// Found by argument-dependent lookup, so beside ContactWidth.
static void PrintTo(ContactWidth width, std::ostream* out) { *out << Lanes(width) << " wide"; }

namespace {

// The ids, in order, of the spots Touch accepts against `probe`.
std::vector<int> ByTouch(const BallSpot& probe, const std::vector<BallSpot>& others) {
  std::vector<int> hits;
  for (int k = 0; k < static_cast<int>(others.size()); ++k) {
    if (Touch(probe, others[k])) hits.push_back(k);
  }
  return hits;
}

std::vector<int> ByKernel(const BallSpot& probe, const std::vector<BallSpot>& others, ContactWidth width) {
  std::vector<int> ids;
  std::vector<float> xs, ys;
  std::vector<int> halves;
  int widest = 0;
  for (int k = 0; k < static_cast<int>(others.size()); ++k) {
    ids.push_back(k);
    xs.push_back(others[k].x);
    ys.push_back(others[k].y);
    halves.push_back(others[k].half);
    widest = std::max(widest, others[k].half);
  }
  std::vector<int> out(others.size() + kContactOverrun, -1);
  const ContactColumns columns{ids.data(), xs.data(), ys.data(), halves.data(),
                               static_cast<int>(ids.size())};
  int* end = GatherTouching(columns, probe, widest, out.data(), width);
  return std::vector<int>(out.data(), end);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct KernelCase {
  const char* name;
  BallSpot probe;
  std::vector<BallSpot> others;
  int hits;  // how many Touch accepts: keeps each case on the edge it is for
};

// Balls 30 high (half 15) unless a case says otherwise; the probe sits at
// (400, 300).
const KernelCase kKernelCases[] = {
    {"hits in lanes 0 and 2",
     {400, 300, 15},
     {{430, 300, 15}, {431, 300, 15}, {369.01f, 300, 15}, {369, 300, 15}},
     2},
    {"a hit in lane 3 only",
     {400, 300, 15},
     {{500, 300, 15}, {400, 331, 15}, {422, 321, 15}, {418, 324, 15}},
     1},
    {"four hits",
     {400, 300, 15},
     {{400, 300, 15}, {430.99f, 300, 15}, {400, 269.01f, 15}, {421.9f, 321.9f, 15}},
     4},
    {"four misses",
     {400, 300, 15},
     {{431, 300, 15}, {400, 269, 15}, {422, 321, 15}, {378, 279, 15}},
     0},
    {"five: four wide and one after them",
     {400, 300, 15},
     {{431, 300, 15}, {430, 300, 15}, {431, 300, 15}, {430, 300, 15}, {418, 324, 15}},
     3},
    {"nine: two rounds of four and a tail of one",
     {400, 300, 15},
     {{401, 301, 15}, {460, 300, 15}, {430, 300, 15}, {400, 331, 15}, {381.3f, 275.1f, 15},
      {418, 325, 15}, {369, 300, 15}, {445, 301, 15}, {400, 330.999f, 15}},
     4},
    {"a taller ball in one lane reaches further",
     {400, 300, 15},
     {{445, 301, 15}, {445, 301, 45}, {461, 300, 45}, {460, 300, 45}},
     2},
    // Offsets past 32767 do not fit in 16 bits: they must saturate and miss,
    // not wrap round onto a small offset or a negative sum of squares.
    {"offsets past 16 bits saturate and miss",
     {0, 0, 15},
     {{65546, 0, 15}, {0, -65546, 15}, {40000, 40000, 15}, {-40000, -40000, 15}, {32770, 5, 15}},
     0},
    {"far off on one axis, near on the other",
     {0, 0, 15},
     {{-32768, 0, 15}, {32768, 10, 15}, {5, 70000, 15}, {1, 1, 15}},
     1},
    // The widest reach of the square test, and one just past it, where only
    // the float length accepts (1, 4096).
    {"reach 2048 on the square test",
     {0, 0, 1024},
     {{0, 2048, 1024}, {0, 2049, 1024}, {1448, 1448, 1024}, {1449, 1449, 1024}},
     2},
    {"reach 4096 on the float length",
     {0, 0, 2048},
     {{1, 4096, 2048}, {0, 4097, 2048}, {0, 4096, 2048}, {5000, 0, 2048}},
     2},
    // Sixteen at a time: a hit in the last lane of a full round and one in
    // the first lane of a masked tail, then a tail of fifteen.
    {"seventeen: a round of sixteen and a tail of one",
     {400, 300, 15},
     {{431, 300, 15}, {431, 300, 15}, {431, 300, 15}, {431, 300, 15}, {431, 300, 15}, {431, 300, 15},
      {431, 300, 15}, {431, 300, 15}, {431, 300, 15}, {431, 300, 15}, {431, 300, 15}, {431, 300, 15},
      {431, 300, 15}, {431, 300, 15}, {431, 300, 15}, {430, 300, 15}, {400, 330, 15}},
     2},
    // Offsets no int holds: the rule calls them misses, on one axis or both,
    // whatever the other axis says.
    {"NaN and offsets of 2^31 and more miss",
     {400, 300, 15},
     {{kNaN, 300, 15}, {400, kNaN, 15}, {kNaN, kNaN, 15}, {1e30f, 300, 15}, {400, -1e30f, 15},
      {-1e30f, -1e30f, 15},
      // Offsets of 400 - 2^31 and 300 - 2^31, which an int still holds, and
      // 512 further, which it does not.
      {2147483648.0f, 2147483648.0f, 15}, {2147484160.0f, 2147484160.0f, 15}, {401, 301, 15}},
     1},
    {"thirty-one: hits either side of the round's border, NaN and far misses",
     {400, 300, 15},
     {{401, 301, 15}, {500, 300, 15}, {kNaN, 300, 15}, {400, kNaN, 15}, {418, 324, 15},
      {1e30f, 300, 15}, {-1e30f, -1e30f, 15}, {369, 300, 15}, {380, 280, 15}, {431, 300, 15},
      {400, 269, 15}, {422, 321, 15}, {421.9f, 321.9f, 15}, {400, 269.01f, 15}, {400, 300, 15},
      {430.99f, 300, 15}, {369.01f, 300, 15}, {378, 279, 15}, {445, 301, 45}, {461, 300, 45},
      {460, 300, 45}, {400, 331, 15}, {65546, 0, 15}, {32770, 5, 15}, {399, 299, 15},
      {402, 298, 15}, {431, 300, 15}, {431, 300, 15}, {431, 300, 15}, {431, 300, 15}, {430, 301, 15}},
     12},
};

class ContactKernel : public testing::TestWithParam<ContactWidth> {};

// A width the processor lacks would quietly run narrower: such a row is
// skipped, by name, rather than passed on another kernel's behalf.
TEST_P(ContactKernel, AcceptsExactlyWhatTouchAccepts) {
  const ContactWidth width = GetParam();
  if (width > WidestContactWidth()) {
    GTEST_SKIP() << "this processor has no " << Lanes(width) << "-wide contact kernel";
  }
  for (const KernelCase& c : kKernelCases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> expected = ByTouch(c.probe, c.others);
    ASSERT_EQ(static_cast<int>(expected.size()), c.hits) << "the case is not on its edge";
    EXPECT_EQ(ByKernel(c.probe, c.others, width), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, ContactKernel,
                         testing::Values(ContactWidth::kOne, ContactWidth::kFour, ContactWidth::kSixteen),
                         [](const testing::TestParamInfo<ContactWidth>& info) {
                           return std::to_string(Lanes(info.param)) + "Wide";
                         });

// The kernel for lists of balls scattered through the arrays: every case
// above, its balls at every third slot of arrays that hold decoys on the
// probe itself between them, which must not be read.
TEST(ContactKernelListed, AcceptsExactlyWhatTouchAcceptsOfTheBallsNamed) {
  for (const KernelCase& c : kKernelCases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.others.size());
    std::vector<float> xs(3 * n + 1, c.probe.x), ys(3 * n + 1, c.probe.y);
    std::vector<int> halves(3 * n + 1, c.probe.half);
    std::vector<int> ids;
    int widest = c.probe.half;
    for (int k = 0; k < n; ++k) {
      const int slot = 3 * k + 1;
      ids.push_back(slot);
      xs[slot] = c.others[k].x;
      ys[slot] = c.others[k].y;
      halves[slot] = c.others[k].half;
      widest = std::max(widest, c.others[k].half);
    }
    std::vector<int> expected;
    for (int k : ByTouch(c.probe, c.others)) expected.push_back(3 * k + 1);
    ASSERT_EQ(static_cast<int>(expected.size()), c.hits) << "the case is not on its edge";
    std::vector<int> out(ids.size() + kContactOverrun, -1);
    int* end = GatherTouchingListed(ids.data(), n, xs.data(), ys.data(), halves.data(), c.probe, widest,
                                    out.data());
    EXPECT_EQ(std::vector<int>(out.data(), end), expected);
  }
}

// Balls a hair either side of every cell border around one ball, and on it:
// the grid must find every one Touch accepts, wherever it is filed.
TEST(BallGridContact, BallsStraddlingCellBordersAreFoundAsTouchFindsThem) {
  std::vector<BallSpot> spots;
  // Cells are 32 pixels wide from x = -64 and y = -640.
  for (float border : {192.0f, 224.0f, 256.0f}) {
    for (float hair : {-0.01f, 0.0f, 0.01f}) {
      spots.push_back({border + hair, 224.0f, 15});
      spots.push_back({224.0f, border + hair, 15});
      spots.push_back({border + hair, border - hair, 15});
    }
    // Touching a ball on the border from just under r + 1 away, one cell
    // further than r reaches.
    spots.push_back({border - 30.5f, 224.0f, 15});
    spots.push_back({224.0f, border + 30.5f, 15});
  }
  spots.push_back({224.0f, 224.0f, 15});
  spots.push_back({-64.01f, 0.0f, 15});  // clamped into the first column
  spots.push_back({-40.0f, 0.0f, 15});
  BallGrid grid;
  grid.Build(spots);
  int touching = 0;
  const int n = static_cast<int>(spots.size());
  for (int i = 0; i < n; ++i) {
    std::vector<int> expected;
    for (int j = 0; j < n; ++j) {
      if (j != i && Touch(spots[i], spots[j])) expected.push_back(j);
    }
    const BallGrid::Indices found = grid.Touching(i);
    EXPECT_EQ(std::vector<int>(found.begin(), found.end()), expected) << "ball " << i;
    touching += static_cast<int>(expected.size());
  }
  EXPECT_GT(touching, 2 * n);  // neighbours on both sides of the borders
}

}  // namespace
