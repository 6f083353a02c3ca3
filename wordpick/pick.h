// The column printer's line loop: it streams standard input and writes the chosen columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "engines.h"

namespace wordpick {

enum ExitStatus : int { exit_ok = 0, exit_failure = 1, exit_usage = 2 };

// Writes `message` (and the text for `error`, when given) as one line on standard error and exits.
[[noreturn]] void fail(ExitStatus status, std::string_view message, int error = 0);

// The index of a column that selects nothing: from the argument 0, an argument without digits,
// or a number larger than any line can have words.
inline constexpr std::size_t no_column = std::numeric_limits<std::size_t>::max();

// The columns as the line loop needs them: the words to find in each line, and the order to
// write them in.
struct Selection {
  std::vector<std::size_t> wanted;  // the distinct indices that can select, ascending
  std::vector<std::size_t> slot;    // for each column argument, in order: its place in `wanted`,
                                    // or no_column
};

// `columns` holds zero-based word indices in argument order.
Selection make_selection(const std::vector<std::size_t>& columns);

// The engines this build has, fastest first (see engines.h): `plain` classifies each byte on its
// own, `portable` eight bytes at a time in an integer register, the others with vector
// instructions. All write the same bytes; tests run every one the processor runs.
std::span<const engines::Id> built_engines();

// The fastest engine this processor runs.
engines::Id fastest_engine();

// Reads ask for up to `input` bytes (rounded up to whole 64-byte blocks; a line longer than half
// of that is taken in pieces), and output goes out in writes of up to `output` bytes. Tests make
// both tiny, to reach often the paths that full-sized buffers reach only at their edges.
//
// Measured on 150 MB of short lines, `wordpick 3 1`, mean of 15 runs, for the input size: 64 KiB
// 65 ms, 128 KiB 65 ms, 256 KiB 67 ms, 512 KiB 67 ms, 1 MiB 58 ms: all within the noise, so the
// default is the size that keeps the buffer and its bitmap in a typical L2 cache.
struct BufferSizes {
  std::size_t input = std::size_t{256} * 1024;
  std::size_t output = std::size_t{128} * 1024;
};

// The sizes for standard input `in`: larger reads from a pipe, whose buffer is grown to match.
BufferSizes buffer_sizes(int in);

// Writes the selected columns of every line of `in` to `out`, up to the first empty line, and
// leaves a seekable `in` just past what it consumed. Returns the exit status of a normal run;
// read and write errors end the program.
int pick_columns(int in, int out, const Selection& selection, engines::Id engine, BufferSizes sizes = {});

}  // namespace wordpick
