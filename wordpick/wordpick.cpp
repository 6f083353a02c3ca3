// wordpick COLUMN...: prints the chosen whitespace-separated columns of every input line, up to
// the first empty line, in the order the arguments name them.
#include "wordpick.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "fdio.h"
#include "pick.h"

bool Is_An_Integer(const char* s) {
  // Bytes are classified as unsigned char in the C locale: 128-255 are neither blanks nor digits.
  while (*s != '\0' && std::isspace(static_cast<unsigned char>(*s))) ++s;
  for (; *s != '\0'; ++s) {
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
  }
  return true;
}

namespace wordpick {

std::size_t column_index(const char* s) {
  while (std::isspace(static_cast<unsigned char>(*s))) ++s;
  std::size_t number = 0;
  for (; std::isdigit(static_cast<unsigned char>(*s)); ++s) {
    const auto digit = static_cast<std::size_t>(*s - '0');
    if (number > (no_column - digit) / 10) return no_column;
    number = number * 10 + digit;
  }
  return number == 0 ? no_column : number - 1;
}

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
}  // namespace wordpick

// Checked in every build, whatever NDEBUG says.
#define CHECK_ARGUMENT(condition) \
  ((condition) ? void() : wordpick::reject_argument(#condition, __FILE__, __LINE__))

int main(int argc, char** av) {
  try {
    std::vector<std::size_t> columns;
    for (int i = 1; i < argc; ++i) {
      CHECK_ARGUMENT(Is_An_Integer(av[i]));
      columns.push_back(wordpick::column_index(av[i]));
    }
    if (fdio::input_is_output(STDIN_FILENO, STDOUT_FILENO)) {
      wordpick::fail(wordpick::exit_failure, "wordpick: input file is output file");
    }
    const int status =
        wordpick::pick_columns(STDIN_FILENO, STDOUT_FILENO, wordpick::make_selection(columns),
                               wordpick::fastest_engine(), wordpick::buffer_sizes(STDIN_FILENO));
    if (!fdio::close_output(STDOUT_FILENO))
      wordpick::fail(wordpick::exit_failure, "wordpick: write error", errno);
    return status;
  } catch (const std::bad_alloc&) {
    wordpick::fail(wordpick::exit_failure, "out of memory");
  }
}
