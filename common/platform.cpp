// The Linux calls and their POSIX fallback behind platform.h; WORDTOOLS_LINUX picks which.
#include "platform.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstring>

#if defined(__linux__) && !defined(WORDTOOLS_POSIX_ONLY)
#define WORDTOOLS_LINUX 1
#endif

namespace platform {
namespace {

// Huge pages make filling a mapping of hundreds of mebibytes take a hundred page faults, not
// tens of thousands.
void* with_huge_pages(void* bytes, std::size_t size) {
#if defined(WORDTOOLS_LINUX)
  if (bytes != MAP_FAILED) madvise(bytes, size, MADV_HUGEPAGE);
#else
  (void)size;
#endif
  return bytes == MAP_FAILED ? nullptr : bytes;
}

}  // namespace

void* map(std::size_t size) {
  return with_huge_pages(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0),
                         size);
}

void* grow(void* bytes, std::size_t size, std::size_t new_size, std::size_t used) {
#if defined(WORDTOOLS_LINUX)
  (void)used;
  // Remapping moves pages rather than bytes, so the data is never held twice.
  return with_huge_pages(mremap(bytes, size, new_size, MREMAP_MAYMOVE), new_size);
#else
  void* grown = map(new_size);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, bytes, used);
  unmap(bytes, size);
  return grown;
#endif
}

void unmap(void* bytes, std::size_t size) { munmap(bytes, size); }

bool grow_pipe(int fd, int size) {
#if defined(WORDTOOLS_LINUX) && defined(F_SETPIPE_SZ)
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
  return fcntl(fd, F_GETPIPE_SZ) >= size || fcntl(fd, F_SETPIPE_SZ, size) >= size;
#else
  (void)fd;
  (void)size;
  return false;
#endif
}

}  // namespace platform
