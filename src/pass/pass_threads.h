// On how many threads a ball pass runs, and what a pass reports of how it
// went: shared by the pass, its two ways of running and its drawers.
#ifndef TOLVANE_PASS_THREADS_H
#define TOLVANE_PASS_THREADS_H

#include <cstddef>

// How a pass is to run: on one thread, on two (where a second thread can be
// had: the leading thread places the balls and finds what each touches,
// while the colliding thread works out the collisions), or as the number of
// balls, the machine's threads and the times of the last passes choose.
// Whatever runs a pass is told kOne or kTwo, never kChosen.
enum class PassThreads { kChosen, kOne, kTwo };

// Below this many balls, a pass left to choose runs on one thread: there
// the two threads' waits on each other cost more than the second thread
// takes off the first. From it on, on a machine with two hardware threads
// or more, it runs on whichever number of threads has lately been the
// faster.
constexpr std::size_t kTwoThreadMinimum = 2000;

// Where a pass finds the balls each ball touches: in lists of neighbours
// kept from pass to pass while the balls stay near where the lists were
// made, or in the grid, refilled every pass, as it chooses by how far
// the balls went in the last pass; or always the one or always the other.
enum class PassLists { kChosen, kAlways, kNever };

// The skin of the lists, in pixels: how much further apart than their reach
// two balls may be and still be each other's neighbours.
constexpr double kListSkin = 8;

// How the lists went in a pass: whether it used them, whether it made
// every list from nothing first, and how many balls it re-listed as they
// left their leashes.
struct BallPassLists {
  bool listed;
  bool built;
  int relisted;
};

// How a pass went: how many balls had their collisions worked out
// alongside the next or the last ball's, and how many on their own; on two
// threads, how many balls the leading thread placed only after waiting for
// an earlier ball's collisions, and how many it placed without such a wait
// (both 0 on one thread).
struct BallPassCounts {
  int paired;
  int alone;
  int waited;
  int unhindered;
};

#endif
