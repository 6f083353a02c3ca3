// Writing the output buffer out, and putting bytes into it through the checked path.
#include "output.h"

#include <cerrno>

#include "fdio.h"
#include "report.h"

namespace wordpick {

namespace {

void write_out(Output& out, const char* data, std::size_t size) {
  const std::uint64_t start = out.clock != nullptr ? out.clock() : 0;
  if (!fdio::write_all(out.fd, data, size)) fail(exit_failure, "wordpick: write error", errno);
  if (out.clock != nullptr) out.waited += out.clock() - start;
}

}  // namespace

void flush(Output& out) {
  if (out.used > 0) write_out(out, out.bytes.get(), out.used);
  out.used = 0;
}

void put_past_room(Output& out, const char* data, std::size_t size) {
  flush(out);
  if (size >= out.size) return write_out(out, data, size);
  std::memcpy(out.bytes.get(), data, size);
  out.used = size;
}

}  // namespace wordpick
