// The column printer's driver: it reads standard input in blocks, has the engine write the
// chosen columns of every complete line, and hands long lines to the long-line path.
#pragma once

#include <cstddef>

#include "choice.h"
#include "line_engine.h"
#include "selection.h"

namespace wordpick {

// Reads ask for up to `input` bytes (rounded up to whole 64-byte blocks; a line longer than half
// of that is taken in pieces), and output goes out in writes of up to `output` bytes. Tests make
// both tiny, to reach often the paths that full-sized buffers reach only at their edges. The
// input size keeps the buffer and its bitmap in a typical L2 cache; larger ones measured no faster.
struct BufferSizes {
  std::size_t input = std::size_t{256} * 1024;
  std::size_t output = std::size_t{128} * 1024;
};

// The sizes for standard input `in`: larger reads from a pipe, whose buffer is grown to match.
BufferSizes buffer_sizes(int in);

// Writes the selected columns of every line of `in` to `out`, up to the first empty line, and
// leaves a seekable `in` just past what it consumed. Returns the exit status of a normal run;
// read and write errors end the program.
int pick_columns(int in, int out, const Selection& selection, const Engine& engine, BufferSizes sizes = {});

// The same with `choice` choosing each batch's strategy, which keeps what it measured; among the
// strategies of `engines` (the first marks the newlines and takes long lines), or of `engine` alone.
int pick_columns(int in, int out, const Selection& selection, const RunEngines& engines, BufferSizes sizes,
                 StrategyChoice& choice);
int pick_columns(int in, int out, const Selection& selection, const Engine& engine, BufferSizes sizes,
                 StrategyChoice& choice);

}  // namespace wordpick
