// Writing the output buffer out, and putting bytes into it through the checked path.
#include "output.h"

#include <cerrno>

#include "fdio.h"
#include "report.h"

namespace wordpick {

void flush(Output& out) {
  if (out.used > 0 && !fdio::write_all(out.fd, out.bytes.get(), out.used)) {
    fail(exit_failure, "wordpick: write error", errno);
  }
  out.used = 0;
}

void put(Output& out, const char* data, std::size_t size) {
  if (size > out.size - out.used) {
    flush(out);
    if (size >= out.size) {
      if (!fdio::write_all(out.fd, data, size)) fail(exit_failure, "wordpick: write error", errno);
      return;
    }
  }
  std::memcpy(out.bytes.get() + out.used, data, size);
  out.used += size;
}

void put(Output& out, char c) {
  if (out.used == out.size) flush(out);
  out.bytes[out.used++] = c;
}

}  // namespace wordpick
