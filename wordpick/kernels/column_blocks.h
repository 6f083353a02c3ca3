// One of the first four columns, settled a block at a time where lines are short.
#ifndef WORDPICK_KERNELS_COLUMN_BLOCKS_H
#define WORDPICK_KERNELS_COLUMN_BLOCKS_H

#include "kernels/base.h"
#include "kernels/walk.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

// Writes the word that starts at bit `at` of the block `here` and its space, or nothing where a
// newline lies there, and then the line's newline; returns the end. `word` marks the block's word
// bytes and `next_word` those of the next block, shifted up by one, so that a word is measured on
// into it without a branch.
template <class Isa>
[[gnu::always_inline]] inline char* put_block_line(const char* here, std::size_t at, std::uint64_t word,
                                                   std::uint64_t next_word, char* to) {
  const std::uint64_t ahead = (word >> at) | (next_word << ((block - 1) ^ at));
  auto size = static_cast<std::size_t>(std::countr_zero(~ahead));
  if (size == block) [[unlikely]] {  // a word of 64 bytes or more
    const char* end = here + at + block;
    std::uint64_t more;
    while ((more = Isa::word_mask(end)) == ~std::uint64_t{0}) end += block;
    size = static_cast<std::size_t>(end - (here + at)) + static_cast<std::size_t>(std::countr_zero(~more));
  }
  to = put_word(to, here + at, size);
  *to = '\n';
  return to + 1;
}

// The same as pick_lines_before for a single column written once, settled a block at a time
// rather than a line at a time: where lines are short, several share a block, and looking at each
// line's first window again costs more than the line. Every line of a block gets one mark from the
// block's masks at once, its wanted start or its newline where it lacks one, by `passes` rounds
// of first_start_or_newline, each on the starts the rounds before left. Each mark then writes its
// word and space, or nothing, and the line's newline, with no branch on which.
template <class Isa, std::size_t passes>
[[gnu::noinline]] Stop pick_column_by_blocks(const ColumnPlan& plan, LineWords&,
                                             const std::uint64_t* newlines, std::size_t limit, Walk& walk,
                                             char*& out) {
  const std::size_t begin = walk.begin;
  const LineBlocks blocks = line_blocks(plan.bytes, newlines, begin, limit);
  if (blocks.end == begin) return block_loop_stop(plan.bytes, newlines, nullptr, 0, begin, walk);
  char* to = out;
  const char* here = blocks.first;
  const char* const last = blocks.last;
  const std::uint64_t* line_ends_at = newlines + begin / block;
  // The first byte of each line of the block, and for each round whether the line that goes on
  // from the block before has yet to reach its mark in it.
  std::uint64_t line_begins = std::uint64_t{1} << (begin % block);
  std::uint64_t rounds[passes] = {};
  std::uint64_t word_carry = 0;  // the byte before a line is a newline
  std::uint64_t next_word = Isa::word_mask(here);
  std::uint64_t empty = 0;
  // Writes the lines of the block `here` whose bytes `keep` marks, the first and last blocks'
  // own; the lines before `end` reach into the next block only from one before the last. False
  // after an empty line, which it marks in `empty`.
  const auto settle = [&](std::uint64_t keep, bool last_block) __attribute__((always_inline)) {
    const std::uint64_t word = next_word & keep;
    next_word = last_block ? 0 : Isa::word_mask(here + block);
    const std::uint64_t line_ends = *line_ends_at & keep;
    line_begins |= line_ends << 1;
    std::uint64_t starts = bits::word_starts(word, word_carry);
    word_carry = word >> (block - 1);
    std::uint64_t marks = 0;
    for (std::size_t pass = 0; pass < passes; ++pass) {
      marks = bits::first_start_or_newline(starts, line_ends, line_begins, rounds[pass]);
      starts &= ~marks;
    }
    // An empty line is a newline where a line begins: the lines before it are the last written.
    empty = line_ends & line_begins;
    if (empty != 0) [[unlikely]]
      marks &= bits::below(static_cast<std::size_t>(std::countr_zero(empty)));
    const std::uint64_t shifted_next = next_word << 1;
    while (marks != 0) {
      const auto at = static_cast<std::size_t>(std::countr_zero(marks));
      marks &= marks - 1;
      to = put_block_line<Isa>(here, at, word, shifted_next, to);  // path: a line written
    }
    line_begins = line_ends >> (block - 1);
    return empty == 0;
  };
  const std::uint64_t first_keep = blocks.first_keep, last_keep = blocks.last_keep;
  bool going = here == last ? settle(first_keep & last_keep, true) : settle(first_keep, false);
  while (going && here != last) {
    here += block;
    ++line_ends_at;
    going = here == last ? settle(last_keep, true) : settle(~std::uint64_t{0}, false);
  }
  out = to;
  return block_loop_stop(plan.bytes, newlines, here, empty, blocks.end, walk);
}

// The block loop for one of the first four columns.
template <class Isa>
LineLoop column_by_blocks(std::size_t column) {
  return column == 0   ? pick_column_by_blocks<Isa, 1>
         : column == 1 ? pick_column_by_blocks<Isa, 2>
         : column == 2 ? pick_column_by_blocks<Isa, 3>
                       : pick_column_by_blocks<Isa, 4>;
}

WORDTOOLS_ENGINE_END
#endif  // WORDPICK_KERNELS_COLUMN_BLOCKS_H
