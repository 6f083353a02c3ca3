// Bit tricks on the 64-bit masks the classifiers make, where bit i stands for byte i of a block.
// The examples below draw a mask of a 16-byte block with bit i as its i-th character from the
// left, so that it lines up with the text, and `>` for a tab and `$` for a newline.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace bits {

// The `count` lowest bits set, for a count from 1 to 64.
constexpr std::uint64_t low(std::size_t count) { return ~std::uint64_t{0} >> (64 - count); }

// The bits below bit `position`, and those at it and above, for a position from 0 to 63.
constexpr std::uint64_t below(std::size_t position) { return (std::uint64_t{1} << position) - 1; }
constexpr std::uint64_t at_or_above(std::size_t position) { return ~std::uint64_t{0} << position; }

// The first byte of each run of word bytes in `word`; `carry` is 1 when the byte before the
// block is a word byte, so that a run going on from there does not start again. Shifting left
// moves each bit to the next byte, so a word byte whose byte before is a word byte is cleared:
//   bytes      ab cd>ef$ gh ij$
//   word       11.11.11..11.11.
//   word << 1  .11.11.11..11.11
//   starts     1..1..1...1..1..
constexpr std::uint64_t word_starts(std::uint64_t word, std::uint64_t carry) {
  return word & ~((word << 1) | carry);
}

// `x` without its `count` lowest set bits.
constexpr std::uint64_t clear_lowest(std::uint64_t x, std::size_t count) {
  for (; count != 0; --count) x &= x - 1;
  return x;
}

// The position of the set bit of `x` that has `rank` set bits below it; `x` has more than that.
constexpr std::size_t nth_bit_by_clearing(std::uint64_t x, std::size_t rank) {
  return static_cast<std::size_t>(std::countr_zero(clear_lowest(x, rank)));
}

// One mark for each line: the first of its `starts`, or its newline where it has none. Bit i of
// `line_begins` marks the first byte of a line, and adding it to the bytes that are neither starts
// nor newlines carries up through them to the line's first start, or dies at its newline; so a
// block's lines cost a few instructions together, however many it holds. `carry` is 1 where a
// line goes on from the block before without its mark, and is set so for the next block; a line
// begins at bit 0 only after a newline, which stops a carry, so the two never meet. Where a line
// begins on a blank, the carry runs over it to the start after it:
//   bytes               ab cd>ef$ gh ij$
//   starts              1..1..1...1..1..
//   newlines            ........1......1
//   line_begins         1........1......
//   gaps                .11.11.1.1.11.1.
//   gaps + line_begins  111.11.1..111.1.
//   the marks           1.........1.....
// Clearing the marks from `starts` and calling again marks each line's second start (`cd`, `ij`),
// or its newline where it has no second word.
constexpr std::uint64_t first_start_or_newline(std::uint64_t starts, std::uint64_t newlines,
                                               std::uint64_t line_begins, std::uint64_t& carry) {
  const std::uint64_t gaps = ~(starts | newlines);
  const std::uint64_t sum = gaps + (line_begins | carry);
  carry = std::uint64_t{sum < gaps};
  return sum & ~gaps;
}

}  // namespace bits
