// The calls that differ between systems, behind one small interface. On Linux a mapping grows in
// place (mremap) and asks for huge pages, and a pipe's buffer can be grown; elsewhere (macOS, the
// BSDs) a mapping grows by mapping anew and copying, and pipes keep their size. Building with
// WORDTOOLS_POSIX_ONLY takes the fallback on Linux too, so that the tests run it.
#pragma once

#include <cstddef>

namespace platform {

// A fresh mapping of `size` bytes, or nullptr when memory runs out.
void* map(std::size_t size);

// The mapping `bytes` of `size` bytes, whose first `used` bytes hold data, grown to `new_size`:
// in place or moved, with its data. nullptr when memory runs out, and `bytes` is left as it was.
void* grow(void* bytes, std::size_t size, std::size_t new_size, std::size_t used);

void unmap(void* bytes, std::size_t size);

// Grows the buffer of the pipe behind `fd`, if it is a pipe, so that writer and reader trade
// larger blocks and wake each other less. Best effort: the system may cap the size or refuse.
// True when `fd` is a pipe that now holds `size` bytes at least.
bool grow_pipe(int fd, int size);

}  // namespace platform
