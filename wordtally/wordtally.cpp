// wordtally: prints how many whitespace-separated words the first input line has.
#include "wordtally.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <new>

#include "count_engine.h"
#include "fdio.h"
#include "report.h"
#include "tally.h"

int main() {
  try {
    // A 64-bit count has at most 20 digits, so to_chars cannot run out of room here.
    char text[24];
    const std::uint64_t words = wordtally::count_first_line(STDIN_FILENO, wordtally::fastest_engine());
    // The end passed is one byte short, which keeps a place for the newline.
    const auto result = std::to_chars(text, text + sizeof text - 1, words);
    *result.ptr = '\n';
    if (!fdio::write_all(STDOUT_FILENO, text, static_cast<std::size_t>(result.ptr + 1 - text))) {
      fail(exit_failure, "wordtally: write error", errno);
    }
    // Success is returned only once closing has worked too.
    if (!fdio::close_output(STDOUT_FILENO)) fail(exit_failure, "wordtally: write error", errno);
    return exit_ok;
  } catch (const std::bad_alloc&) {
    // Reached, for one, when count_first_line cannot allocate its chunk.
    fail(exit_failure, "out of memory");
  }
}
