// The column printer's line loop: it streams standard input and writes the chosen columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace wordpick {

enum ExitStatus : int { exit_ok = 0, exit_failure = 1, exit_usage = 2 };

// Writes `message` (and the text for `error`, when given) as one line on standard error and exits.
[[noreturn]] void fail(ExitStatus status, std::string_view message, int error = 0);

// The index of a column that selects nothing: from the argument 0, an argument without digits,
// or a number larger than any line can have words.
inline constexpr std::size_t no_column = std::numeric_limits<std::size_t>::max();

struct Selection {
  std::vector<std::size_t> columns;  // zero-based word indices, in argument order
  std::vector<std::size_t> wanted;   // the distinct indices that can select, ascending
  std::vector<std::size_t> slot;     // for each of `columns`: its place in `wanted`, or no_column
};

Selection make_selection(std::vector<std::size_t> columns);

// How the input is scanned: `plain` classifies each byte on its own and runs on any processor;
// `fastest` uses the widest vector instructions this processor has. Both write the same bytes.
enum class Scan { plain, fastest };

// Writes the selected columns of every line of `in` to `out`, up to the first empty line, and
// leaves a seekable `in` just past what it consumed. Returns the exit status of a normal run;
// read and write errors end the program.
int pick_columns(int in, int out, const Selection& selection, Scan scan = Scan::fastest);

}  // namespace wordpick
