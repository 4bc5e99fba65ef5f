// Where balls live: fixed-size slots packed into blocks of their own.
//
// From the general heap every ball would sit next to its own 4 KB image, so
// that the balls lie 4 KB apart; the collision pass reads the fields of dozens
// of balls for every ball, and that spacing makes each read a cache miss. So
// balls are packed into blocks of their own. When the last ball goes, the
// blocks go too, and memory is back where it was before the first click.
#ifndef TOLVANE_BALL_STORE_H
#define TOLVANE_BALL_STORE_H

#include <cstddef>
#include <memory>
#include <vector>

class BallStore {
public:
  // Slots of `size` bytes, each aligned to `align` (at most that of any
  // fundamental type).
  BallStore(std::size_t size, std::size_t align);
  BallStore(const BallStore&) = delete;
  BallStore& operator=(const BallStore&) = delete;

  // One slot, uninitialised.
  void* Take();
  // Gives back a slot from Take; the last one back frees every block.
  void Give(void* memory);

private:
  static constexpr std::size_t kBlock = 1024;  // slots per block

  void Grow();
  void Poison(void* slot) const;
  void Unpoison(void* slot) const;

  std::size_t stride;  // bytes from one slot to the next
  std::vector<std::unique_ptr<unsigned char[]>> blocks;
  std::vector<void*> free;
  std::size_t live = 0;
};

#endif
