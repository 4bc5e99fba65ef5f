// The neighbour lists against the contact rule applied to every pair: what
// they find for each ball, wherever the balls have gone, is what Touch
// accepts; pairs moved right to the edge of the bound are still found.
#include "ball.h"
#include "broad_phase/neighbour_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Every other ball Touch accepts for ball i, by increasing index.
std::vector<int> ByTouch(const std::vector<BallSpot>& spots, int i) {
  std::vector<int> hits;
  for (int j = 0; j < static_cast<int>(spots.size()); ++j) {
    if (j != i && Touch(spots[i], spots[j])) hits.push_back(j);
  }
  return hits;
}

::testing::AssertionResult FindAsTouch(NeighbourLists& lists, const std::vector<BallSpot>& spots) {
  const int n = static_cast<int>(spots.size());
  for (int i = 0; i < n; ++i) {
    const BallGrid::Indices found = lists.Touching(i);
    const std::vector<int> got(found.begin(), found.end());
    if (got != ByTouch(spots, i)) {
      return ::testing::AssertionFailure() << "ball " << i << " at (" << spots[i].x << ", " << spots[i].y
                                           << "): found " << got.size() << ", Touch accepts "
                                           << ByTouch(spots, i).size();
    }
    // The lists are symmetric and in index order.
    const std::vector<int>& mine = lists.Candidates(i);
    if (!std::is_sorted(mine.begin(), mine.end())) return ::testing::AssertionFailure() << "list " << i;
    for (int j : mine) {
      const std::vector<int>& theirs = lists.Candidates(j);
      if (j == i || !std::binary_search(theirs.begin(), theirs.end(), i)) {
        return ::testing::AssertionFailure() << "ball " << j << " in " << i << "'s list, not " << i
                                             << " in " << j << "'s";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A spot for a random ball: mostly in a heap, some anywhere in the window,
// a few far outside it, NaN or infinite.
BallSpot RandomSpot(std::mt19937& random, int half) {
  std::uniform_real_distribution<float> heap(0.0f, 120.0f), window(-40.0f, 840.0f);
  switch (random() % 16) {
    case 0:
      return {window(random), window(random), half};
    case 1:
      return {window(random) * 1000.0f, -window(random) * 50.0f, half};
    case 2:
      return {kNaN, heap(random), half};
    case 3:
      return {heap(random), random() % 2 ? kInfinity : -kInfinity, half};
    default:
      return {300.0f + heap(random), 450.0f + heap(random), half};
  }
}

struct SkinCase {
  const char* name;
  double skin;
};

void PrintTo(const SkinCase& c, std::ostream* out) { *out << c.name; }

class NeighbourListsSkin : public ::testing::TestWithParam<SkinCase> {};

// Balls heaped, spread, far off and NaN, of two sizes, each frame moved by
// steps from a hair to far past a leash, or put anywhere: after every move,
// every ball finds just what Touch accepts. Moves in list order, as the pass
// makes them, so that every ball meets some moved this frame and some not.
TEST_P(NeighbourListsSkin, FindWhatTouchAcceptsAsBallsMove) {
  const double skin = GetParam().skin;
  std::mt19937 random(17);
  std::vector<BallSpot> spots;
  for (int k = 0; k < 150; ++k) spots.push_back(RandomSpot(random, k % 10 == 0 ? 45 : 15));
  NeighbourLists lists;
  lists.SetSkin(skin);
  lists.Build(spots);
  ASSERT_TRUE(FindAsTouch(lists, spots));
  std::uniform_real_distribution<float> step(-1.0f, 1.0f);
  const float scales[] = {0.01f, 0.3f, static_cast<float>(skin) / 2, static_cast<float>(skin), 40.0f};
  int relisted = 0;
  for (int frame = 0; frame < 60; ++frame) {
    for (int i = 0; i < static_cast<int>(spots.size()); ++i) {
      const float scale = scales[random() % 5];
      if (random() % 50 == 0) {
        spots[i] = RandomSpot(random, spots[i].half);
      } else {
        spots[i].x += scale * step(random);
        spots[i].y += scale * step(random);
      }
      lists.Move(i, spots[i].x, spots[i].y);
      if (i % 25 == 0) {
        ASSERT_TRUE(FindAsTouch(lists, spots)) << "frame " << frame << ", after ball " << i;
      }
    }
    ASSERT_TRUE(FindAsTouch(lists, spots)) << "frame " << frame;
    relisted += lists.Relisted();
    lists.ForgetRelisted();
  }
  // Some balls kept their lists and some were re-listed.
  EXPECT_GT(relisted, 0);
  EXPECT_LT(relisted, 60 * 150);
}

// Two balls whose anchors are almost a skin further apart than the farthest
// offsets Touch still accepts, each moved half a skin towards the other, to
// the very end of its leash: they touch, and must be found without being
// re-listed (with a skin of 0 they stay where they were listed, and the
// lists must still hold a pair that far apart). Reach is the pair's own:
// balls 30 high, and a ball 30 high beside one 28 or 90 high. The offsets
// (18.999, 24.999), (20.999, 21.999) and (36.999, 48.999) truncate onto the
// circle, and their lengths are within 0.02 of r + sqrt(2), the second
// (r = 29) within 0.002: lists made with a slack of 1.41 miss it.
TEST_P(NeighbourListsSkin, PairsMovedToTheBoundAreFound) {
  const double skin = GetParam().skin;
  struct Edge {
    float a, b;
    int half;  // of the second ball; the first is 15
  };
  const Edge edges[] = {{18.999f, 24.999f, 15}, {24.999f, 18.999f, 15}, {0.999f, 30.999f, 15},
                        {20.999f, 21.999f, 14}, {21.999f, 20.999f, 14},
                        {36.999f, 48.999f, 45}, {48.999f, 36.999f, 45}};
  int pairs = 0;
  for (const Edge& edge : edges) {
    for (int signs = 0; signs < 4; ++signs) {
      const double a = signs & 1 ? -edge.a : edge.a;
      const double b = signs & 2 ? -edge.b : edge.b;
      const double length = std::sqrt(a * a + b * b);
      // Half a skin along the offset, less a hair for the rounding to float;
      // with no skin, the anchors are where the balls are.
      const double reach = std::max(0.0, skin / 2 - 1e-3);
      const float x0 = 400.0f, y0 = 300.0f;
      const float x1 = static_cast<float>(x0 + a), y1 = static_cast<float>(y0 + b);
      const std::vector<BallSpot> anchors = {
          {static_cast<float>(x0 - a / length * reach), static_cast<float>(y0 - b / length * reach), 15},
          {static_cast<float>(x1 + a / length * reach), static_cast<float>(y1 + b / length * reach), edge.half}};
      const std::vector<BallSpot> moved = {{x0, y0, 15}, {x1, y1, edge.half}};
      ASSERT_TRUE(Touch(moved[0], moved[1])) << "the pair is not on its edge";
      NeighbourLists lists;
      lists.SetSkin(skin);
      lists.Build(anchors);
      lists.Move(0, x0, y0);
      lists.Move(1, x1, y1);
      ASSERT_EQ(lists.Relisted(), 0) << "a ball left its leash: the pair is not at the bound";
      const BallGrid::Indices found = lists.Touching(0);
      EXPECT_EQ(std::vector<int>(found.begin(), found.end()), std::vector<int>{1})
          << "offset (" << a << ", " << b << "), half " << edge.half;
      ++pairs;
    }
  }
  EXPECT_EQ(pairs, 28);
}

INSTANTIATE_TEST_SUITE_P(Skins, NeighbourListsSkin,
                         ::testing::Values(SkinCase{"zero", 0}, SkinCase{"one", 1}, SkinCase{"the_pass", 8},
                                           SkinCase{"wide", 16}),
                         [](const auto& info) { return std::string(info.param.name); });

// A ball that leaves its leash is re-listed where it is, at once: one step
// past it, onto a ball its old list never held, and it finds that ball.
TEST(NeighbourLists, ABallOffItsLeashIsListedAnewAtOnce) {
  NeighbourLists lists;
  lists.SetSkin(8);
  std::vector<BallSpot> spots = {{100, 300, 15}, {141, 300, 15}};
  lists.Build(spots);
  EXPECT_TRUE(lists.Candidates(0).empty());
  spots[0].x = 110.5f;  // to 30.5 from ball 1: touching
  lists.Move(0, spots[0].x, spots[0].y);
  EXPECT_EQ(lists.Relisted(), 1);
  EXPECT_EQ(lists.Touching(0).size(), 1u);
  EXPECT_TRUE(FindAsTouch(lists, spots));
}

// What the lists take from the pass as balls they do not hold: fewer balls
// or another half; a count of those off their leashes, new balls left out;
// and new balls, listed where they are, on the lists of the balls they may
// touch, the newest touching the oldest.
TEST(NeighbourLists, StraysCountsBallsOffTheirLeashesAndFollowListsNewBalls) {
  NeighbourLists lists;
  lists.SetSkin(8);
  std::vector<BallSpot> spots = {{100, 300, 15}, {200, 300, 15}, {300, 300, 15}};
  lists.Build(spots);
  EXPECT_EQ(lists.Strays(spots), 0);
  spots[0].x += 4.0f;   // on its leash
  spots[1].y += 4.01f;  // just off it
  spots[2].x = kNaN;
  EXPECT_EQ(lists.Strays(spots), 2);
  spots.push_back({110, 310, 45});  // new, on ball 0, and wider than any
  spots.push_back({205, 290, 15});  // new, on ball 1
  EXPECT_EQ(lists.Strays(spots), 2);
  lists.Follow(spots);
  EXPECT_TRUE(FindAsTouch(lists, spots));
  EXPECT_EQ(lists.Touching(0).size(), 1u);
  EXPECT_EQ(lists.Touching(1).size(), 1u);
  EXPECT_EQ(lists.Strays(std::vector<BallSpot>(spots.begin(), spots.end() - 1)), -1);
  spots[2] = {300, 300, 45};
  EXPECT_EQ(lists.Strays(spots), -1);
}

// Every way the lists can be changed leaves them whole: a new skin between
// follows, lists followed that were never built, and balls followed that the
// lists do not hold (fewer, or of another half), each then moved on.
TEST(NeighbourLists, StayWholeWhateverChangesThem) {
  std::mt19937 random(5);
  std::vector<BallSpot> heap;
  for (int k = 0; k < 120; ++k) heap.push_back(RandomSpot(random, k % 10 == 0 ? 45 : 15));
  struct Change {
    const char* name;
    void (*apply)(NeighbourLists& lists, std::vector<BallSpot>& spots);
  };
  const Change changes[] = {
      {"a wider skin", [](NeighbourLists& lists, std::vector<BallSpot>&) { lists.SetSkin(16); }},
      {"a narrower skin", [](NeighbourLists& lists, std::vector<BallSpot>&) { lists.SetSkin(1); }},
      {"no skin", [](NeighbourLists& lists, std::vector<BallSpot>&) { lists.SetSkin(0); }},
      {"fewer balls", [](NeighbourLists&, std::vector<BallSpot>& spots) { spots.resize(spots.size() / 2); }},
      {"another half", [](NeighbourLists&, std::vector<BallSpot>& spots) { spots[7].half = 30; }},
      {"new lists", [](NeighbourLists& lists, std::vector<BallSpot>&) { lists = NeighbourLists(); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    std::vector<BallSpot> spots = heap;
    NeighbourLists lists;
    lists.SetSkin(8);
    lists.Build(spots);
    change.apply(lists, spots);
    lists.Follow(spots);
    ASSERT_TRUE(FindAsTouch(lists, spots));
    for (int frame = 0; frame < 5; ++frame) {
      for (int i = 0; i < static_cast<int>(spots.size()); ++i) {
        spots[i].x += static_cast<float>(random() % 9) - 4.0f;
        spots[i].y += static_cast<float>(random() % 9) - 4.0f;
        lists.Move(i, spots[i].x, spots[i].y);
      }
      ASSERT_TRUE(FindAsTouch(lists, spots)) << "frame " << frame;
    }
    spots.push_back({350, 500, 15});
    lists.Follow(spots);
    ASSERT_TRUE(FindAsTouch(lists, spots)) << "after a new ball";
  }
}

}  // namespace
