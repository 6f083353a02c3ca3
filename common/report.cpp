// The one error report of both programs (see report.h).
#include "report.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fdio.h"

void fail(ExitStatus status, std::string_view message, int error) {
  // The line is put together on the stack: this may be the report that memory ran out.
  char line[1024];
  std::size_t used = 0;
  const auto add = [&line, &used](std::string_view part) {
    const std::size_t size = std::min(part.size(), sizeof line - 1 - used);
    std::memcpy(line + used, part.data(), size);
    used += size;
  };
  add(message);
  if (error != 0) {
    add(": ");
    add(std::strerror(error));
  }
  line[used++] = '\n';
  fdio::write_all(STDERR_FILENO, line, used);
  std::exit(status);
}
