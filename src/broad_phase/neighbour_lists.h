// Each ball's neighbours, kept from frame to frame: the balls that may touch
// it as long as neither has gone further than half a skin from where it was
// when the lists were made. A ball that goes further is re-listed, alone.
// Every candidate is still put to the contact test, so the lists find what
// the grid finds; they only search less. The bound they keep is derived in
// docs/neighbour-lists.md.
#ifndef TOLVANE_NEIGHBOUR_LISTS_H
#define TOLVANE_NEIGHBOUR_LISTS_H

#include "ball.h"
#include "broad_phase/ball_grid.h"

#include <cstddef>
#include <vector>

class NeighbourLists {
public:
  // Lists of no ball, with a skin of 8.
  NeighbourLists();

  // The skin: how much further apart than their reach two balls' anchors
  // may be and the two still be listed. Each ball's leash (how far it may
  // go from its anchor) is half of it.
  // The lists then hold no ball.
  void SetSkin(double skin);
  double Skin() const { return skin; }

  // Rebuilds every list, each ball anchored where it is; ball i is
  // spots[i].
  void Build(const std::vector<BallSpot>& spots);
  // How many balls are listed.
  int Listed() const { return static_cast<int>(lists.size()); }
  // How many of the balls listed lie off their leashes where `spots` puts
  // them, or -1 where these are not the balls listed: fewer of them, or
  // another half. Balls after those listed are new, and not counted.
  int Strays(const std::vector<BallSpot>& spots) const;
  // Puts every ball where `spots` says, re-listing those off their
  // leashes, and lists the new balls; for balls that Strays rejects, every
  // list is rebuilt, as by Build.
  void Follow(const std::vector<BallSpot>& spots);
  // Ball `index` has moved to (x, y); it is re-listed if that is off its
  // leash.
  void Move(int index, float x, float y);
  // Every other ball that Touch accepts for ball `index` where the balls are
  // now, by increasing index; good until the next call.
  BallGrid::Indices Touching(int index);

  // How many balls were re-listed, alone, since Build or ForgetRelisted.
  int Relisted() const { return relisted; }
  void ForgetRelisted() { relisted = 0; }

  // For tests: the candidates of ball `index`, by increasing index.
  const std::vector<int>& Candidates(int index) const { return lists[index]; }

private:
  bool OffLeash(int index, float x, float y) const;
  bool Within(int i, int j) const;
  void Relist(int index);
  void Add(const BallSpot& spot);
  void Search(int index, std::vector<int>& out) const;
  void File(int index);
  void Unfile(int index);

  double skin = 8;
  double leash2 = 16;   // the square of half the skin
  double padding = 0;   // what a pair's bound adds to its reach
  int widestHalf = 0;

  // Per ball: its anchor and half; where it is now.
  std::vector<float> anchorX, anchorY;
  std::vector<int> halves;
  std::vector<float> nowX, nowY;
  // Per ball, its candidates by increasing index; j is in i's list exactly
  // when i is in j's.
  std::vector<std::vector<int>> lists;

  // The anchors filed by cell, for re-listing a ball.
  std::vector<std::vector<int>> cells;
  std::vector<int> cellOf, slotOf;
  int relisted = 0;

  // Scratch space: a list being made, the balls it adds, and one mark per
  // ball for those on the list before; what a ball touches.
  std::vector<int> fresh, added;
  std::vector<unsigned char> held;
  std::vector<int> found;
};

#endif
