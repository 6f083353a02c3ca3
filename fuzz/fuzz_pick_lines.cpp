// The printer's whole line loop, through memory files, against the split_string model:
// random bytes (NUL, CR, 128-255, long lines, no final newline) and random column lists, read by
// every engine this processor runs, each batch written by the strategy the input holds it to, or
// as the program chooses.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engines_under_test.h"
#include "pick.h"
#include "pick_model.h"

namespace {

std::string run(int in, int out, const std::string& input, const std::vector<std::size_t>& columns,
                const wordpick::Engine& engine, wordpick::BufferSizes sizes,
                const wordpick::StrategyChoice& how, off_t& offset) {
  ftruncate(in, 0);
  ftruncate(out, 0);
  if (pwrite(in, input.data(), input.size(), 0) != static_cast<ssize_t>(input.size())) std::abort();
  lseek(in, 0, SEEK_SET);
  lseek(out, 0, SEEK_SET);
  wordpick::StrategyChoice choice = how;
  if (wordpick::pick_columns(in, out, wordpick::make_selection(columns), engine, sizes, choice) != 0)
    std::abort();
  offset = lseek(in, 0, SEEK_CUR);
  const off_t size = lseek(out, 0, SEEK_CUR);
  std::string output(static_cast<std::size_t>(size), '\0');
  if (pread(out, output.data(), output.size(), 0) != size) std::abort();
  return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int in = memfd_create("input", 0);
  static const int out = memfd_create("output", 0);
  if (size < 2) return 0;
  // The first byte picks the column count and buffer sizes small enough for lines to cross
  // reads and fill the output often: reads of 64 to 256 bytes, or of 2 KiB, which hold whole
  // lines of more words than numbering and ranking count when a block starts; and writes of 1 to
  // 16 bytes, or of 150 to 570, room for the strategies that write a block at once and need a
  // block to spare.
  const std::size_t size_bits = data[0] >> 3;
  const std::size_t output = size_bits >= 16 ? 1 + size_bits % 16 : 150 + 60 * (size_bits % 8);
  const std::size_t reads[] = {64, 128, 256, 2048};
  const wordpick::BufferSizes sizes{reads[size_bits % 4], output};
  // The second holds every batch to a strategy where it takes it; or has the program try another
  // on every batch, on all the lines that have arrived or on a slice of them (which strategy that
  // is depends on what the batches before cost, and none may change a byte); or leaves the choice
  // to the program, which on inputs this small keeps to its first guess.
  const std::size_t how = data[1] % 16;
  const double near = how <= wordpick::strategy_count ? 1e9 : 0;
  const wordpick::StrategyChoice choice =
      how < wordpick::strategy_count ? wordpick::StrategyChoice(static_cast<wordpick::StrategyId>(how))
      : how < 15
          ? wordpick::StrategyChoice(std::nullopt, {0, 0, near, 1, 1, 1, 16 + std::size_t{data[1]} * 2})
          : wordpick::StrategyChoice(std::nullopt);
  // Up to six columns, or where it says seven, a count in the next byte, up to 38: the
  // strategies for many columns need more than a few. Columns go up to the 72nd, past the 64 that
  // numbering and ranking count.
  std::size_t used = 2;
  std::size_t column_count = data[0] % 8;
  if (column_count == 7 && size > used) column_count = 7 + data[used++] % 32;
  column_count = std::min(column_count, size - used);
  std::vector<std::size_t> columns;
  for (std::size_t i = 0; i < column_count; ++i) {
    columns.push_back(data[used + i] == 255 ? wordpick::no_column : data[used + i] % 72);
  }
  used += column_count;
  const std::string input(reinterpret_cast<const char*>(data + used), size - used);

  std::size_t consumed = 0;
  const std::string expected = pick_model(input, columns, &consumed);
  static const auto engines_here = wordpick_engines();
  for (const auto& engine : engines_here) {
    off_t offset = 0;
    if (run(in, out, input, columns, engine, sizes, choice, offset) != expected) std::abort();
    if (static_cast<std::size_t>(offset) != consumed) std::abort();
  }
  return 0;
}
