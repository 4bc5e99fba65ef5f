// How much memory the process holds, for tests that show it does not grow.
#ifndef TOLVANE_TEST_HEAP_H
#define TOLVANE_TEST_HEAP_H

#include <cstddef>

namespace heap {

// Bytes handed out by malloc and not yet freed, from the allocator's own
// books: glibc's (mallinfo2) normally, AddressSanitizer's in a sanitizer tree,
// where its allocator replaces glibc's.
std::size_t LiveBytes();

// The resident set size, from /proc/self/status (0 if it cannot be read).
// Reported only: freed memory need not go back to the system.
std::size_t ResidentBytes();

}  // namespace heap

#endif
