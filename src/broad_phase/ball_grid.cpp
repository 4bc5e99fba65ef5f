// The grid broad phase.
//
// Contact needs |trunc(x1 - x2)| <= r and the same for y, with r the sum of
// the two half-heights, so every ball that can touch lies strictly within
// r + 1 of the other on both axes. Cells (grid_cells.h) are a little larger
// than a ball.
#include "broad_phase/ball_grid.h"

#include "broad_phase/contact_kernel.h"
#include "broad_phase/grid_cells.h"

#include <algorithm>
#include <cmath>

using GridCells::kColumns;
using GridCells::kRows;

int BallGrid::Column(double x) { return GridCells::Column(x); }
int BallGrid::Row(double y) { return GridCells::Row(y); }
int BallGrid::CellAt(float x, float y) { return Row(y) * kColumns + Column(x); }

void BallGrid::Build(const std::vector<BallSpot>& spots) {
  cells.resize(kColumns * kRows);
  for (Cell& cell : cells) {
    cell.ids.clear();
    cell.xs.clear();
    cell.ys.clear();
    cell.halves.clear();
  }
  const std::size_t n = spots.size();
  cellOf.resize(n);
  slotOf.resize(n);
  marks.assign(n / 64 + 1, 0);
  markedWords.assign(marks.size() / 64 + 1, 0);
  widestHalf = 0;
  for (int i = 0; i < static_cast<int>(n); ++i) {
    widestHalf = std::max(widestHalf, spots[i].half);
    File(i, spots[i]);
  }
}

// Adds ball `index` to the cell of `spot`.
void BallGrid::File(int index, const BallSpot& spot) {
  cellOf[index] = CellAt(spot.x, spot.y);
  Cell& cell = cells[cellOf[index]];
  slotOf[index] = static_cast<int>(cell.ids.size());
  cell.ids.push_back(index);
  cell.xs.push_back(spot.x);
  cell.ys.push_back(spot.y);
  cell.halves.push_back(spot.half);
}

// Takes ball `index` out of its cell; the cell's last ball fills the gap.
void BallGrid::Unfile(int index) {
  Cell& cell = cells[cellOf[index]];
  const int slot = slotOf[index];
  const int last = cell.ids.back();
  cell.ids[slot] = last;
  cell.xs[slot] = cell.xs.back();
  cell.ys[slot] = cell.ys.back();
  cell.halves[slot] = cell.halves.back();
  slotOf[last] = slot;
  cell.ids.pop_back();
  cell.xs.pop_back();
  cell.ys.pop_back();
  cell.halves.pop_back();
}

void BallGrid::Move(int index, float x, float y) {
  Cell& cell = cells[cellOf[index]];
  if (CellAt(x, y) == cellOf[index]) {
    cell.xs[slotOf[index]] = x;
    cell.ys[slotOf[index]] = y;
    return;
  }
  const int half = cell.halves[slotOf[index]];
  Unfile(index);
  File(index, BallSpot{x, y, half});
}

BallGrid::Indices BallGrid::Touching(int index) {
  const Cell& own = cells[cellOf[index]];
  const int slot = slotOf[index];
  const BallSpot probe{own.xs[slot], own.ys[slot], own.halves[slot]};
  // Contact needs both offsets strictly within r + 1.
  const double reach = probe.half + widestHalf + 1;
  // Every ball lies in one cell, so at most every ball is found once, plus
  // the few slots the kernel may write past its last find.
  const std::size_t n = cellOf.size();
  if (found.size() < n + kContactOverrun) found.resize(n + kContactOverrun);
  int* last = found.data();
  GridCells::ForEachCellNear(probe.x, probe.y, reach, [&](int at) {
    const Cell& cell = cells[at];
    const ContactColumns columns{cell.ids.data(), cell.xs.data(), cell.ys.data(), cell.halves.data(),
                                 static_cast<int>(cell.ids.size())};
    last = GatherTouching(columns, probe, widestHalf, last);
  });
  return InIndexOrder(index, last);
}

// The all-pairs loop responds to the touching balls by increasing index, so
// they have to come out in that order: they are marked in a bitmap of the
// list and read back, cheaper than sorting a few hundred indices. A second
// bitmap marks the words that hold a ball, so that reading back skips the
// empty ones: among falling balls, most of them.
BallGrid::Indices BallGrid::InIndexOrder(int index, const int* last) {
  for (const int* other = found.data(); other != last; ++other) {
    if (*other == index) continue;
    const int word = *other >> 6;
    marks[word] |= std::uint64_t{1} << (*other & 63);
    markedWords[word >> 6] |= std::uint64_t{1} << (word & 63);
  }
  if (near.size() < marks.size() * 64 + 4) near.resize(marks.size() * 64 + 4);
  int* out = near.data();
  for (std::size_t group = 0; group < markedWords.size(); ++group) {
    for (std::uint64_t words = markedWords[group]; words != 0; words &= words - 1) {
      const int word = static_cast<int>(group * 64) + __builtin_ctzll(words);
      std::uint64_t bits = marks[word];
      marks[word] = 0;
      const int base = word * 64;
      // Most words hold a bit or two: four are written unconditionally, and
      // the end advanced only past those that were there, so that the loop
      // does not branch on every bit.
      for (int k = 0; k < 4; ++k) {
        *out = base + __builtin_ctzll(bits | (std::uint64_t{1} << 63));
        out += bits != 0;
        bits &= bits - 1;
      }
      for (; bits != 0; bits &= bits - 1) *out++ = base + __builtin_ctzll(bits);
    }
    markedWords[group] = 0;
  }
  return {near.data(), out};
}
