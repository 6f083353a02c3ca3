// The input buffer and its newline bitmap: bit i of bitmap word k marks a newline at byte
// 64k + i. The buffer never grows: a line longer than half of it is taken in pieces (long_line.h),
// so at least half is free for each read and reads stay large.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "word_rule.h"

namespace wordpick {

// Room past the capacity: the scans read whole blocks, and the last line may need a newline
// supplied.
inline constexpr std::size_t padding = word_rule::block_size;

// Bitmap words past the one that covers the padding: the walk over lines looks up to this many
// words ahead of the one it stands in, without a branch.
inline constexpr std::size_t newline_words_ahead = 4;

// The bytes read but not yet consumed are [begin, end), and the newline bitmap covers every byte
// below `end`. No newline lies in [begin, searched).
struct Input {
  std::size_t capacity;
  std::unique_ptr<char[]> bytes;
  std::unique_ptr<std::uint64_t[]> newline;
  std::size_t begin;
  std::size_t end;
  std::size_t searched;
};

// `capacity` is a whole number of blocks.
Input make_input(std::size_t capacity);

// Where the first newline at or after `in.begin` lies, or `in.end` when none has arrived.
std::size_t first_newline(const Input& in);

}  // namespace wordpick
