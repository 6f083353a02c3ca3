// The counter's driver: reads until the first newline, handing each chunk to the engine.
#include "tally.h"

#include <cerrno>
#include <vector>

#include "count_engine.h"
#include "fdio.h"
#include "report.h"

namespace wordtally {

std::uint64_t count_first_line(int in, const Engine& engine) {
  // One chunk, reused: however long the line, the count needs no more memory.
  std::vector<char> chunk(std::size_t{128} * 1024);
  Tally tally{0, false, false, 0};
  for (;;) {
    const ssize_t n = fdio::read_some(in, chunk.data(), chunk.size());
    if (n < 0) fail(exit_failure, "wordtally: read error", errno);
    if (n == 0) return tally.words;
    const auto size = static_cast<std::size_t>(n);
    engine.count_chunk(tally, chunk.data(), size);
    if (tally.line_ended) {
      fdio::give_back(in, size - tally.used);
      return tally.words;
    }
  }
}

}  // namespace wordtally
