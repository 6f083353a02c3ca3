// Settling a line from its first 64 bytes alone, with masks rather than branches.
#ifndef WORDPICK_KERNELS_WINDOW_H
#define WORDPICK_KERNELS_WINDOW_H

#include "kernels/base.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

// The word bytes among the first 64 of a line of `length` bytes; those past its end are cut off.
template <class Isa>
[[gnu::always_inline]] inline std::uint64_t first_window(const char* line, std::size_t length) {
  return Isa::word_mask(line) & bits::low(std::min(length, block));
}

// The word of a window `bytes` that starts at the lowest bit of `starts`, found with masks rather
// than conditions, which compilers may turn back into branches. Where `starts` is empty the line
// lacks the word: it comes out empty at 0, and `reach` is 64. Otherwise `reach` is where it ends.
struct WindowWord {
  std::size_t offset;
  std::size_t size;
  std::size_t reach;
};

[[gnu::always_inline]] inline WindowWord window_word(std::uint64_t bytes, std::uint64_t starts) {
  const std::size_t present = 0 - std::size_t{starts != 0};
  const auto offset = static_cast<std::size_t>(std::countr_zero(starts)) & (block - 1);
  const std::size_t size = static_cast<std::size_t>(std::countr_zero(~(bytes >> offset))) & present;
  return {offset, size, ((offset + size) & present) | (block & ~present)};
}

// Writes the words of a line of `length` bytes whose wanted words all lie among its first four,
// found in its first 64 bytes alone with no branch on what the line holds: whether a short line
// has a column is as good as random, and a mispredicted branch costs as much as the rest of the
// line. The starts from each of the first four words on are made once, and each argument's word
// is the lowest of its column's. False, having written nothing, when the window cannot tell, as
// the last wanted word lies or goes on past it.
template <class Isa>
[[gnu::always_inline]] inline bool put_words_in_window(const ColumnPlan& plan, const char* line,
                                                       std::size_t length, char*& to) {
  const std::uint64_t bytes = first_window<Isa>(line, length);
  std::uint64_t starts[window_columns + 1];  // the last, for a column that selects nothing, is empty
  starts[0] = bits::word_starts(bytes, 0);   // the byte before a line is a newline
  for (std::size_t column = 1; column < window_columns; ++column) {
    starts[column] = starts[column - 1] & (starts[column - 1] - 1);
  }
  starts[window_columns] = 0;
  // A line that ends in the window is settled, and so is one whose last wanted word ends in it.
  if (std::min(length, window_word(bytes, starts[plan.last_column]).reach) >= block) return false;
  char* end = to;
  for (const std::size_t* slot = plan.slot; slot != plan.slot_end; ++slot) {
    const WindowWord word = window_word(bytes, starts[std::min(plan.wanted[*slot], window_columns)]);
    end = put_word(end, line + word.offset, word.size);
  }
  *end++ = '\n';
  to = end;
  return true;
}

// The same for a single column written once, where the lines are too long to settle a block at a
// time. False, having written nothing, when the window cannot tell.
template <class Isa>
[[gnu::always_inline]] inline bool put_word_in_window(const char* line, std::size_t length,
                                                      std::size_t column, char*& to) {
  const std::uint64_t bytes = first_window<Isa>(line, length);
  const WindowWord word = window_word(bytes, bits::clear_lowest(bits::word_starts(bytes, 0), column));
  if (std::min(length, word.reach) >= block) return false;
  to = put_word(to, line + word.offset, word.size);
  *to++ = '\n';
  return true;
}

WORDTOOLS_ENGINE_END
#endif  // WORDPICK_KERNELS_WINDOW_H
