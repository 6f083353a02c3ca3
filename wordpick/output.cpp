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

void put_past_room(Output& out, const char* data, std::size_t size) {
  flush(out);
  if (size >= out.size) {
    if (!fdio::write_all(out.fd, data, size)) fail(exit_failure, "wordpick: write error", errno);
    return;
  }
  std::memcpy(out.bytes.get(), data, size);
  out.used = size;
}

}  // namespace wordpick
