// What the engines that run pdep in one step share: a word start found by its rank, and the
// masks of the 128 slots that compaction chooses from. Compiled, as a kernel is, for each such
// engine in its namespace and target region.
#ifndef WORDPICK_ENGINES_DEPOSIT_H
#define WORDPICK_ENGINES_DEPOSIT_H

#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine_region.h"

#if defined(WORDTOOLS_DEPOSIT)
#include <immintrin.h>

WORDTOOLS_ENGINE_BEGIN(wordpick)

struct Deposit {
  // The start of rank `rank` among `x`'s set bits, in one instruction: a loop whose length varies
  // from line to line ends in a mispredicted branch about once a line.
  static std::size_t nth_bit(std::uint64_t x, std::size_t rank) {
    return static_cast<std::size_t>(std::countr_zero(_pdep_u64(std::uint64_t{1} << rank, x)));
  }

  // The bits of `x` that `mask` marks, packed low, and the low bits of `x` spread to where `mask`
  // marks: what numbering the word starts of a block needs (kernels/numbering.h).
  static std::uint64_t extract(std::uint64_t x, std::uint64_t mask) { return _pext_u64(x, mask); }
  static std::uint64_t deposit(std::uint64_t x, std::uint64_t mask) { return _pdep_u64(x, mask); }

  // Which of a block's 128 slots are kept, slot 2i a space and slot 2i+1 byte i: the slots of
  // bytes 0 to 31 in the first mask, those of bytes 32 to 63 in the second.
  struct Slots {
    std::uint64_t low;
    std::uint64_t high;
  };
  static Slots slots(std::uint64_t spaces, std::uint64_t bytes) {
    constexpr std::uint64_t even = 0x5555555555555555, odd = ~even;
    return {_pdep_u64(spaces, even) | _pdep_u64(bytes, odd),
            _pdep_u64(spaces >> 32, even) | _pdep_u64(bytes >> 32, odd)};
  }
};

WORDTOOLS_ENGINE_END
#endif
#endif  // WORDPICK_ENGINES_DEPOSIT_H
