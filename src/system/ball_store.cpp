// Where balls live: fixed-size slots packed into blocks of their own.
#include "system/ball_store.h"

#include <cassert>
#include <cstddef>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

BallStore::BallStore(std::size_t size, std::size_t align)
    : stride((size + align - 1) / align * align) {
  // new[] of bytes gives this much alignment and no more.
  assert(align <= alignof(std::max_align_t));
}

void* BallStore::Take() {
  if (free.empty()) Grow();
  void* slot = free.back();
  free.pop_back();
  ++live;
  Unpoison(slot);
  return slot;
}

void BallStore::Give(void* memory) {
  Poison(memory);
  free.push_back(memory);
  if (--live == 0) {
    std::vector<void*>().swap(free);
    std::vector<std::unique_ptr<unsigned char[]>>().swap(blocks);
  }
}

void BallStore::Grow() {
  free.reserve(free.size() + kBlock);
  blocks.emplace_back(new unsigned char[kBlock * stride]);
  // Handed out from the front of the block, so that balls made one after
  // the other lie one after the other.
  for (std::size_t i = kBlock; i-- > 0;) {
    void* slot = blocks.back().get() + i * stride;
    Poison(slot);
    free.push_back(slot);
  }
}

// Under AddressSanitizer a free slot stays unreadable, so a ball used after
// it is deleted is still caught although its memory is not given back.
void BallStore::Poison(void* slot) const {
#ifdef __SANITIZE_ADDRESS__
  __asan_poison_memory_region(slot, stride);
#else
  (void)slot;
#endif
}

void BallStore::Unpoison(void* slot) const {
#ifdef __SANITIZE_ADDRESS__
  __asan_unpoison_memory_region(slot, stride);
#else
  (void)slot;
#endif
}
