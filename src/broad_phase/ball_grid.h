// Files balls by position, so that a ball's collision pass asks only the few
// balls near it instead of every ball. It finds every ball the contact test
// could accept, so it changes no result. It works on the spots it is given
// and knows nothing else of a ball.
#ifndef TOLVANE_BALL_GRID_H
#define TOLVANE_BALL_GRID_H

#include "ball.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BallGrid {
public:
  // Files every spot where it is; ball i is spots[i].
  void Build(const std::vector<BallSpot>& spots);
  // Files ball `index` again after it has moved to (x, y).
  void Move(int index, float x, float y);
  // Every other ball that Touch accepts for ball `index`, by increasing
  // index; good until the next call.
  struct Indices {
    const int* first;
    const int* last;
    const int* begin() const { return first; }
    const int* end() const { return last; }
    std::size_t size() const { return static_cast<std::size_t>(last - first); }
  };
  Indices Touching(int index);

private:
  // The balls filed in one cell, in no particular order, with copies of
  // their spots laid out field by field for the contact kernel.
  struct Cell {
    std::vector<int> ids;
    std::vector<float> xs, ys;
    std::vector<int> halves;
  };

  static int Column(double x);
  static int Row(double y);
  static int CellAt(float x, float y);
  void File(int index, const BallSpot& spot);
  void Unfile(int index);
  Indices InIndexOrder(int index, const int* last);

  std::vector<Cell> cells;
  std::vector<int> cellOf, slotOf;  // per ball: where it is filed
  // Scratch space for Touching: the balls found; one bit per ball, and one
  // per word of those bits that has one set; the balls found in index order.
  std::vector<int> found;
  std::vector<std::uint64_t> marks, markedWords;
  std::vector<int> near;
  int widestHalf = 0;  // the largest half of any ball filed
};

#endif
