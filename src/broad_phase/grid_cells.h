// The cells the grid files balls in, and the neighbour lists their anchors:
// 32-pixel squares over the window and a margin around it. A position
// outside them is clamped to the border cells, NaN to the first, which keeps
// the cell of a position monotonic in it, so a range query stays complete.
#ifndef TOLVANE_GRID_CELLS_H
#define TOLVANE_GRID_CELLS_H

#include <cmath>

namespace GridCells {

constexpr double kCell = 32;
constexpr int kColumns = 28;  // x from -64 to 832
constexpr int kRows = 40;     // y from -640 to 640
constexpr double kFirstX = -64;
constexpr double kFirstY = -640;

inline int Clamped(double cell, int count) {
  if (!(cell > 0)) return 0;  // NaN goes to the first cell too
  if (cell > count - 1) return count - 1;
  return static_cast<int>(cell);
}

inline int Column(double x) { return Clamped(std::floor((x - kFirstX) / kCell), kColumns); }
inline int Row(double y) { return Clamped(std::floor((y - kFirstY) / kCell), kRows); }

// Calls visit(cell) for the index of every cell that holds a point within
// `reach` of (x, y) on both axes, row by row, left to right.
template <typename Visit>
inline void ForEachCellNear(double x, double y, double reach, Visit&& visit) {
  const int left = Column(x - reach), right = Column(x + reach);
  const int top = Row(y - reach), bottom = Row(y + reach);
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) visit(row * kColumns + column);
  }
}

}  // namespace GridCells

#endif
