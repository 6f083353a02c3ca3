// Finding the wanted words of a line 64 bytes at a time, and writing them as they are found.
#ifndef WORDPICK_KERNELS_FIND_WORDS_H
#define WORDPICK_KERNELS_FIND_WORDS_H

#include "kernels/base.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

// The offset of the start of word `wanted` among the starts `left`, whose lowest is that of word
// `rank`; both then move past it. Where the columns are a range, as most long lists are, it is
// the lowest start left, and costs two instructions.
template <class Isa>
[[gnu::always_inline]] inline std::size_t next_start(std::uint64_t& left, std::size_t& rank,
                                                     std::size_t wanted) {
  std::size_t offset;
  if (wanted == rank) {
    offset = static_cast<std::size_t>(std::countr_zero(left));
    left &= left - 1;
  } else {
    offset = Isa::nth_bit(left, wanted - rank);
    left &= bits::at_or_above(offset) << 1;
  }
  rank = wanted + 1;
  return offset;
}

// Finds the wanted words of the line [pos, newline), 64 bytes at a time, and returns how many of
// them the line has: a window in which no wanted word starts costs one popcount. The scan stops
// at the last wanted word, since the words after it cannot change the output. The spans of the
// words the line lacks are left as they were. Where many words of a window are wanted (`dense`),
// each is ranked among the starts left after the one before it, so that finding them by clearing
// bits costs a step per word rather than one per word before it.
template <class Isa, bool dense = false>
[[gnu::always_inline]] inline std::size_t find_words(const ColumnPlan& plan, LineWords& line, std::size_t pos,
                                                     std::size_t newline) {
  std::size_t count = 0;
  std::size_t index = 0;
  std::uint64_t carry = 0;  // the byte before the window is a word byte
  for (; pos < newline && plan.wanted[count] != no_column; pos += block) {
    // Bytes past the newline are cut off; at least one byte is left.
    const std::uint64_t bytes = Isa::word_mask(plan.bytes + pos) & bits::low(std::min(newline - pos, block));
    const std::uint64_t starts = bits::word_starts(bytes, carry);
    carry = bytes >> (block - 1);
    const auto here = static_cast<std::size_t>(std::popcount(starts));
    std::uint64_t left = starts;  // the starts past the last word found in this window
    std::size_t rank = index;     // the index of the word that starts at the lowest bit of `left`
    for (; plan.wanted[count] < index + here; ++count) {
      std::size_t offset;
      if constexpr (dense) {
        offset = next_start<Isa>(left, rank, plan.wanted[count]);
      } else {
        offset = Isa::nth_bit(left, plan.wanted[count] - rank);
      }
      const auto length = static_cast<std::size_t>(std::countr_zero(~(bytes >> offset)));
      std::size_t end = pos + offset + length;
      // A word that reaches the end of the window may go on past it, up to the newline at most.
      if (offset + length == block) {
        std::uint64_t more;
        while ((more = Isa::word_mask(plan.bytes + end)) == ~std::uint64_t{0}) end += block;
        end += static_cast<std::size_t>(std::countr_zero(~more));
      }
      line.found[count] = {pos + offset, end};
    }
    index += here;
  }
  return count;
}

// Writes the wanted words of the line [pos, newline) as find_words finds them, each with its
// space, and then the newline, where the arguments name each column once and in the line's order:
// no span is kept and no argument looked up, so a word costs a few steps, however many there are.
template <class Isa, std::size_t piece = short_word>
[[gnu::always_inline]] inline char* put_words_as_found(const ColumnPlan& plan, std::size_t pos,
                                                       std::size_t newline, char* to) {
  const std::size_t* wanted = plan.wanted;
  std::size_t index = 0;
  std::uint64_t carry = 0;  // the byte before the window is a word byte
  for (; pos < newline && *wanted != no_column; pos += block) {
    const std::uint64_t bytes = Isa::word_mask(plan.bytes + pos) & bits::low(std::min(newline - pos, block));
    std::uint64_t left = bits::word_starts(bytes, carry);  // the starts of the words not yet passed
    carry = bytes >> (block - 1);
    const auto here = static_cast<std::size_t>(std::popcount(left));
    std::size_t rank = index;  // the index of the word that starts at the lowest bit of `left`
    for (; *wanted < index + here; ++wanted) {
      const std::size_t offset = next_start<Isa>(left, rank, *wanted);
      auto length = static_cast<std::size_t>(std::countr_zero(~(bytes >> offset)));
      // A word that reaches the end of the window may go on past it, up to the newline at most.
      if (offset + length == block) [[unlikely]] {
        const char* end = plan.bytes + pos + block;
        std::uint64_t more;
        while ((more = Isa::word_mask(end)) == ~std::uint64_t{0}) end += block;
        length = static_cast<std::size_t>(end - (plan.bytes + pos + offset)) +
                 static_cast<std::size_t>(std::countr_zero(~more));
      }
      to = put_found_word<piece>(to, plan.bytes + pos + offset, length);
    }
    index += here;
  }
  *to++ = '\n';
  return to;
}

WORDTOOLS_ENGINE_END
#endif  // WORDPICK_KERNELS_FIND_WORDS_H
