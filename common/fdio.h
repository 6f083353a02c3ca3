// Raw descriptor I/O for the filters: retries where the system asks for it, and reports failure
// through errno so that each program words its own message.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace fdio {

// Block until the descriptor is ready: a caller may hand us a non-blocking descriptor.
inline void wait_for(int fd, short events) {
  pollfd p{fd, events, 0};
  while (poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

// One read(2): what is there now, 0 at end of input, or -1 with errno set.
inline ssize_t read_some(int fd, char* buf, std::size_t size) {
  for (;;) {
    const ssize_t n = read(fd, buf, size);
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      wait_for(fd, POLLIN);
    } else if (errno != EINTR) {
      return -1;
    }
  }
}

// Writes every byte or returns false with errno set.
inline bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wait_for(fd, POLLOUT);
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Hands unread bytes back to a seekable input, so that whoever reads it next starts just after
// what we consumed, as `head` does. On a pipe or terminal this fails, and nothing is lost by that.
inline void give_back(int fd, std::size_t unread) {
  if (unread > 0) lseek(fd, -static_cast<off_t>(unread), SEEK_CUR);
}

}  // namespace fdio
