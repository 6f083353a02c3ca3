// Making the input buffer and its bitmap, and finding the next newline outside the line loop.
#include "input.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "bits.h"
#include "fdio.h"

namespace wordpick {

constexpr std::size_t block_size = word_rule::block_size;

Input make_input(std::size_t capacity) {
  auto bytes = fdio::buffer(capacity + padding);
  // The line loop reads bitmap words past the one it walks; zeroed here, every word it may read
  // holds a value, and that costs a few kilobytes once.
  auto newline = std::make_unique<std::uint64_t[]>((capacity + padding) / block_size + newline_words_ahead);
  return Input{capacity, std::move(bytes), std::move(newline), 0, 0, 0};
}

std::size_t first_newline(const Input& in) {
  std::size_t index = in.begin / block_size;
  std::uint64_t pending = in.newline[index] & bits::at_or_above(in.begin % block_size);
  while (pending == 0) {
    if (++index * block_size >= in.end) return in.end;
    pending = in.newline[index];
  }
  return std::min(index * block_size + static_cast<std::size_t>(std::countr_zero(pending)), in.end);
}

}  // namespace wordpick
