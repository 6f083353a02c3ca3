// The counter's kernel, written once over an instruction-set traits type `Isa` (its block
// classifiers `newline_mask` and `word_mask`). Each file in engines/ includes this one after
// naming its engine's namespace and target string (engine_region.h), as wordpick's engines do with
// its line kernels, so that it is compiled for that engine's instructions and named apart from the
// other engines' copies; count_engine.h brings what it uses, compiled for every processor.
#ifndef WORDTALLY_COUNT_KERNELS_H
#define WORDTALLY_COUNT_KERNELS_H

#include "count_engine.h"
#include "engine_region.h"

WORDTOOLS_ENGINE_BEGIN(wordtally)

// Counts the word starts of one 64-byte block. Masks that include the first newline are cut there.
[[gnu::always_inline]] inline void count_block(Tally& tally, std::uint64_t newline, std::uint64_t word,
                                               std::size_t offset) {
  if (newline != 0) {
    const auto first = static_cast<std::size_t>(std::countr_zero(newline));
    word &= bits::below(first);
    tally.line_ended = true;
    tally.used = offset + first + 1;
  }
  tally.words +=
      static_cast<std::uint64_t>(std::popcount(bits::word_starts(word, std::uint64_t{tally.in_word})));
  tally.in_word = (word >> 63) != 0;
}

template <class Isa>
void count_chunk(Tally& tally, const char* chunk, std::size_t size) {
  constexpr std::size_t block = word_rule::block_size;
  std::size_t offset = 0;
  for (; offset + block <= size && !tally.line_ended; offset += block) {
    count_block(tally, Isa::newline_mask(chunk + offset), Isa::word_mask(chunk + offset), offset);
  }
  if (offset == size || tally.line_ended) return;
  // The bytes after the last whole block, padded with blanks; the blanks end no word early, as
  // the state of the last real byte is restored afterwards.
  char last[block];
  std::memset(last, ' ', sizeof last);
  std::memcpy(last, chunk + offset, size - offset);
  count_block(tally, Isa::newline_mask(last), Isa::word_mask(last), offset);
  if (!tally.line_ended)
    tally.in_word = !word_rule::is_delimiter(static_cast<unsigned char>(chunk[size - 1]));
}

// The engine this kernel makes for `Isa`.
template <class Isa>
constexpr Engine engine(engines::Id id) noexcept {
  return {id, count_chunk<Isa>};
}

WORDTOOLS_ENGINE_END
#endif  // WORDTALLY_COUNT_KERNELS_H
