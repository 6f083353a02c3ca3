// Raw descriptor I/O for the filters: retries where the system asks for it, and reports failure
// through errno so that each program words its own message (report.h).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <memory>

namespace fdio {

// A descriptor that stays "ready" but keeps refusing with EAGAIN is broken, not slow: after this
// many refusals in a row without progress, the call fails instead of spinning.
inline constexpr int refusals_allowed = 100;

// A buffer for reads or writes. It is not zero-filled: every byte is written before it is read.
inline std::unique_ptr<char[]> buffer(std::size_t size) { return std::unique_ptr<char[]>(new char[size]); }

// Blocks until the descriptor is ready: a caller may hand us a non-blocking descriptor.
inline void wait_for(int fd, short events) {
  pollfd p{fd, events, 0};
  while (poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

// One read(2): what is there now, 0 at end of input, or -1 with errno set.
inline ssize_t read_some(int fd, char* buf, std::size_t size) {
  for (int refusals = 0;;) {
    const ssize_t n = read(fd, buf, size);
    if (n >= 0) return n;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && ++refusals < refusals_allowed) {
      wait_for(fd, POLLIN);
    } else if (errno != EINTR) {
      return -1;
    }
  }
}

// Writes every byte or returns false with errno set.
inline bool write_all(int fd, const char* data, std::size_t size) {
  int refusals = 0;
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      refusals = 0;
    } else if (n == 0) {
      errno = ENOSPC;  // a device that takes nothing and reports no error will never take more
      return false;
    } else if ((errno == EAGAIN || errno == EWOULDBLOCK) && ++refusals < refusals_allowed) {
      wait_for(fd, POLLOUT);
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Closes standard output and tells whether what was written is safe: some file systems report a
// failed write only here. An output that was never open is no failure when nothing was written
// to it, and an interrupted close has closed the descriptor all the same.
inline bool close_output(int fd) { return close(fd) == 0 || errno == EBADF || errno == EINTR; }

// Hands unread bytes back to a seekable input, so that whoever reads it next starts just after
// what we consumed, as `head` does. On a pipe or terminal this fails, and nothing is lost by that.
inline void give_back(int fd, std::size_t unread) {
  if (unread > 0) lseek(fd, -static_cast<off_t>(unread), SEEK_CUR);
}

// True when `out` writes into the regular file `in` reads, at or past where reading stands while
// some of it is still unread (as `prog < f >> f` does): every write would feed the reader again,
// until the disk is full.
inline bool input_is_output(int in, int out) {
  struct stat in_stat, out_stat;
  if (fstat(in, &in_stat) != 0 || fstat(out, &out_stat) != 0) return false;
  if (!S_ISREG(in_stat.st_mode) || in_stat.st_dev != out_stat.st_dev || in_stat.st_ino != out_stat.st_ino) {
    return false;
  }
  const off_t reading = lseek(in, 0, SEEK_CUR);
  const int flags = fcntl(out, F_GETFL);
  const off_t writing = flags >= 0 && (flags & O_APPEND) != 0 ? out_stat.st_size : lseek(out, 0, SEEK_CUR);
  return reading >= 0 && reading < in_stat.st_size && writing >= reading;
}

}  // namespace fdio
