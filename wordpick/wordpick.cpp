// wordpick COLUMN...: prints the chosen whitespace-separated columns of every input line, up to
// the first empty line, in the order the arguments name them.
#include "wordpick.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "fdio.h"
#include "pick.h"
#include "report.h"

namespace {

// A rejected column reads like a failed assertion, but ends with a usage status, not a core dump.
[[noreturn]] void reject_argument(const char* condition, const char* file, int line) {
  const char* slash = std::strrchr(file, '/');
  const std::string message = std::string("wordpick: ") + (slash != nullptr ? slash + 1 : file) + ":" +
                              std::to_string(line) + ": " + condition +
                              " failed\nusage: wordpick [COLUMN]...";
  fail(exit_usage, message);
}

}  // namespace

// Checked in every build, whatever NDEBUG says.
#define CHECK_ARGUMENT(condition) ((condition) ? void() : reject_argument(#condition, __FILE__, __LINE__))

int main(int argc, char** av) {
  try {
    std::vector<std::size_t> columns;
    for (int i = 1; i < argc; ++i) {
      CHECK_ARGUMENT(Is_An_Integer(av[i]));
      columns.push_back(wordpick::column_index(av[i]));
    }
    if (fdio::input_is_output(STDIN_FILENO, STDOUT_FILENO))
      fail(exit_failure, "wordpick: input file is output file");
    wordpick::StrategyChoice choice;
    const int status =
        wordpick::pick_columns(STDIN_FILENO, STDOUT_FILENO, wordpick::make_selection(columns),
                               wordpick::run_engines(), wordpick::buffer_sizes(STDIN_FILENO), choice);
    if (!fdio::close_output(STDOUT_FILENO)) fail(exit_failure, "wordpick: write error", errno);
    return status;
  } catch (const std::bad_alloc&) {
    fail(exit_failure, "out of memory");
  }
}
