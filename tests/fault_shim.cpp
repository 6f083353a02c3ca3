// Preloaded into the programs by the end-to-end tests to make standard output fail in ways no
// ordinary file does. WORDTOOLS_FAULT names the fault:
//   close   close(1) reports EIO, as NFS may for a write that failed late
//   zero    write(1, ...) reports that it wrote nothing, and no error
//   eagain  write(1, ...) always says "try again", though poll calls the descriptor ready
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool fault_is(const char* name) {
  const char* fault = std::getenv("WORDTOOLS_FAULT");
  return fault != nullptr && std::strcmp(fault, name) == 0;
}

}  // namespace

extern "C" int close(int fd) {
  const auto result = static_cast<int>(syscall(SYS_close, fd));
  if (fd == STDOUT_FILENO && result == 0 && fault_is("close")) {
    errno = EIO;
    return -1;
  }
  return result;
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  if (fd == STDOUT_FILENO && fault_is("zero")) return 0;
  if (fd == STDOUT_FILENO && fault_is("eagain")) {
    errno = EAGAIN;
    return -1;
  }
  return syscall(SYS_write, fd, data, size);
}
