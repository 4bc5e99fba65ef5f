// The neighbour lists.
//
// Touch truncates each offset to whole pixels, so it accepts a pair whose
// float distance d has |trunc(dx)|^2 + |trunc(dy)|^2 <= r^2, and then
// d < r + sqrt(2). The lists hold every pair whose anchors lie within
// r + sqrt(2) + skin of each other (r the pair's own reach), and every ball
// stays within half a skin of its anchor, or is re-listed where it is: so
// a pair left out is more than r + sqrt(2) apart, wherever its two balls are
// in the pass. Anchors are filed in the grid's cells (grid_cells.h), for
// the search that re-lists a ball.
#include "broad_phase/neighbour_lists.h"

#include "broad_phase/contact_kernel.h"
#include "broad_phase/grid_cells.h"

#include <algorithm>
#include <cmath>

namespace {

using GridCells::Column;
using GridCells::Row;
using GridCells::kColumns;
using GridCells::kRows;

// A little more than sqrt(2): it covers the rounding of the distances too.
constexpr double kTruncationSlack = 1.4143;

double D(float v) { return static_cast<double>(v); }

}  // namespace

NeighbourLists::NeighbourLists() { SetSkin(skin); }

// Lists made with another skin are not to be followed: the lists drop every
// ball, anchors and cells with them, and hold none until the next Build or
// Follow.
void NeighbourLists::SetSkin(double newSkin) {
  skin = newSkin;
  leash2 = (skin / 2) * (skin / 2);
  padding = kTruncationSlack + skin;
  widestHalf = 0;
  anchorX.clear();
  anchorY.clear();
  halves.clear();
  nowX.clear();
  nowY.clear();
  lists.clear();
  cells.resize(kColumns * kRows);
  for (std::vector<int>& cell : cells) cell.clear();
  cellOf.clear();
  slotOf.clear();
  held.clear();
  relisted = 0;
}

bool NeighbourLists::OffLeash(int index, float x, float y) const {
  const double dx = D(x) - D(anchorX[index]);
  const double dy = D(y) - D(anchorY[index]);
  // NaN is off every leash.
  return !(dx * dx + dy * dy <= leash2);
}

// Whether balls i and j belong in each other's lists, by their anchors.
bool NeighbourLists::Within(int i, int j) const {
  const double dx = D(anchorX[i]) - D(anchorX[j]);
  const double dy = D(anchorY[i]) - D(anchorY[j]);
  const double bound = halves[i] + halves[j] + padding;
  return dx * dx + dy * dy <= bound * bound;
}

void NeighbourLists::File(int index) {
  cellOf[index] = Row(anchorY[index]) * kColumns + Column(anchorX[index]);
  std::vector<int>& cell = cells[cellOf[index]];
  slotOf[index] = static_cast<int>(cell.size());
  cell.push_back(index);
}

void NeighbourLists::Unfile(int index) {
  std::vector<int>& cell = cells[cellOf[index]];
  const int last = cell.back();
  cell[slotOf[index]] = last;
  slotOf[last] = slotOf[index];
  cell.pop_back();
}

// Every other ball whose anchor is within its pair's bound of ball
// `index`'s, by increasing index.
void NeighbourLists::Search(int index, std::vector<int>& out) const {
  out.clear();
  const double reach = halves[index] + widestHalf + padding;
  GridCells::ForEachCellNear(anchorX[index], anchorY[index], reach, [&](int at) {
    for (int other : cells[at]) {
      if (other != index && Within(index, other)) out.push_back(other);
    }
  });
  std::sort(out.begin(), out.end());
}

void NeighbourLists::Build(const std::vector<BallSpot>& spots) {
  const int n = static_cast<int>(spots.size());
  padding = kTruncationSlack + skin;
  anchorX.resize(n);
  anchorY.resize(n);
  halves.resize(n);
  nowX.resize(n);
  nowY.resize(n);
  cellOf.resize(n);
  slotOf.resize(n);
  held.assign(n, 0);
  cells.resize(kColumns * kRows);
  for (std::vector<int>& cell : cells) cell.clear();
  widestHalf = 0;
  for (int i = 0; i < n; ++i) {
    anchorX[i] = nowX[i] = spots[i].x;
    anchorY[i] = nowY[i] = spots[i].y;
    halves[i] = spots[i].half;
    widestHalf = std::max(widestHalf, halves[i]);
    File(i);
  }
  lists.resize(n);
  for (std::vector<int>& list : lists) list.clear();
  // Ball i's list gets the balls before it as they list themselves, in
  // increasing order, then its own finds after it.
  for (int i = 0; i < n; ++i) {
    Search(i, fresh);
    for (auto j = std::upper_bound(fresh.begin(), fresh.end(), i); j != fresh.end(); ++j) {
      lists[i].push_back(*j);
      lists[*j].push_back(i);
    }
  }
  relisted = 0;
}

int NeighbourLists::Strays(const std::vector<BallSpot>& spots) const {
  if (spots.size() < lists.size()) return -1;
  int strays = 0;
  for (int i = 0; i < static_cast<int>(lists.size()); ++i) {
    if (spots[i].half != halves[i]) return -1;
    strays += OffLeash(i, spots[i].x, spots[i].y);
  }
  return strays;
}

void NeighbourLists::Follow(const std::vector<BallSpot>& spots) {
  // Balls the lists do not hold (fewer, or of other halves) cannot be
  // followed: they are listed from nothing.
  if (Strays(spots) < 0) {
    Build(spots);
    return;
  }
  const int listed = static_cast<int>(lists.size());
  for (int i = 0; i < listed; ++i) Move(i, spots[i].x, spots[i].y);
  for (std::size_t i = listed; i < spots.size(); ++i) Add(spots[i]);
}

// A new ball, after every other: listed where it is, and put on the lists
// of the balls within bound. A wider half than any before widens every later
// search, which is all a wider reach needs.
void NeighbourLists::Add(const BallSpot& spot) {
  const int index = static_cast<int>(lists.size());
  anchorX.push_back(spot.x);
  anchorY.push_back(spot.y);
  nowX.push_back(spot.x);
  nowY.push_back(spot.y);
  halves.push_back(spot.half);
  widestHalf = std::max(widestHalf, spot.half);
  cellOf.push_back(0);
  slotOf.push_back(0);
  held.push_back(0);
  lists.emplace_back();
  File(index);
  Relist(index);
}

void NeighbourLists::Move(int index, float x, float y) {
  nowX[index] = x;
  nowY[index] = y;
  if (OffLeash(index, x, y)) Relist(index);
}

// Anchors ball `index` where it is and re-lists it: it leaves the lists
// of the balls no longer within bound and enters those of the balls now
// within it, in their order. Most of its neighbours stay: those are kept in
// their order, and only the few new ones are sorted.
void NeighbourLists::Relist(int index) {
  ++relisted;
  Unfile(index);
  anchorX[index] = nowX[index];
  anchorY[index] = nowY[index];
  File(index);
  std::vector<int>& list = lists[index];
  fresh.clear();
  for (int other : list) {
    held[other] = 1;
    if (Within(index, other)) {
      fresh.push_back(other);
    } else {
      std::vector<int>& theirs = lists[other];
      theirs.erase(std::lower_bound(theirs.begin(), theirs.end(), index));
    }
  }
  added.clear();
  const double reach = halves[index] + widestHalf + padding;
  held[index] = 1;
  GridCells::ForEachCellNear(anchorX[index], anchorY[index], reach, [&](int at) {
    for (int other : cells[at]) {
      if (!held[other] && Within(index, other)) added.push_back(other);
    }
  });
  held[index] = 0;
  for (int other : list) held[other] = 0;
  std::sort(added.begin(), added.end());
  for (int other : added) {
    std::vector<int>& theirs = lists[other];
    theirs.insert(std::lower_bound(theirs.begin(), theirs.end(), index), index);
  }
  list.resize(fresh.size() + added.size());
  std::merge(fresh.begin(), fresh.end(), added.begin(), added.end(), list.begin());
}

BallGrid::Indices NeighbourLists::Touching(int index) {
  const std::vector<int>& list = lists[index];
  if (found.size() < list.size() + kContactOverrun) found.resize(list.size() + kContactOverrun);
  const BallSpot probe{nowX[index], nowY[index], halves[index]};
  int* last = GatherTouchingListed(list.data(), static_cast<int>(list.size()), nowX.data(), nowY.data(),
                                   halves.data(), probe, widestHalf, found.data());
  return {found.data(), last};
}
