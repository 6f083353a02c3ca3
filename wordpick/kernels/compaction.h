// Writing the lines of a block at once by compaction, for engines that can compress a block's
// slots (Isa::put_slots): in one instruction with AVX-512, eight slots at a time with AVX2.
//
// Where the arguments name each column at most once and in the line's order, a line's output is
// its kept words, each followed by a space, and its newline: all of it bytes of the line but the
// spaces, in the line's order. So each block's output is chosen from 128 slots, slot 2i a space
// and slot 2i+1 byte i: the bytes of kept words and every newline, and the space slot just before
// the byte that follows each kept word, wherever it ends. Which those are comes from the block's
// masks with a few additions for all its lines together, so there is no loop over lines and no
// branch whose outcome varies with them.
#ifndef WORDPICK_KERNELS_COMPACTION_H
#define WORDPICK_KERNELS_COMPACTION_H

#include <type_traits>

#include "kernels/base.h"
#include "kernels/walk.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

// How an engine compresses a block's slots, which decides where compaction pays: a vector in one
// instruction, or eight slots at a time through a table of shuffles.
enum class Compress { by_vector, by_table };

// An engine compresses where its Isa writes a block's chosen slots (put_slots) and says how
// (compress). Engines that must compress assert it, so that a misspelt or changed member fails
// their build rather than silently losing compaction.
template <class Isa>
concept compresses = requires(const char* from, std::uint64_t mask, char* to) {
  { Isa::put_slots(from, mask, mask, to) } -> std::same_as<char*>;
  { Isa::compress } -> std::convertible_to<Compress>;
};

template <class Isa>
constexpr bool compresses_by_vector = [] {
  if constexpr (compresses<Isa>) {
    return Isa::compress == Compress::by_vector;
  } else {
    return false;
  }
}();

// The word starts of a block that begin kept words, by rounds: each round of
// first_start_or_newline marks every line's next word start (or its newline where it has no
// more), as pick_column_by_blocks does, and the rounds of wanted columns make the kept starts.
// `passes` is one more than the highest wanted column; each round carries its state for the line
// that goes on into the next block.
template <std::size_t passes>
class KeptCompacted {
 public:
  std::uint64_t operator()(std::uint64_t wanted, std::uint64_t starts, std::uint64_t line_ends,
                           std::uint64_t line_begins) {
    std::uint64_t left = starts;
    std::uint64_t kept = 0;
    for (std::size_t pass = 0; pass < passes; ++pass) {
      const std::uint64_t marks = bits::first_start_or_newline(left, line_ends, line_begins, rounds[pass]);
      left &= ~marks;
      kept |= marks & (0 - ((wanted >> pass) & 1));
    }
    return kept & starts;
  }

 private:
  std::uint64_t rounds[passes + 1] = {};  // one to spare, as no array may be empty
};

// How a block's output is written, from its word bytes, those that adding the kept starts changed
// (the kept words' bytes and the byte after each) and its newlines: as compaction's 128 slots, a
// space before each byte that follows a kept word (Isa::put_slots).
struct PutSlots {
  template <class Isa>
  [[gnu::always_inline]] static char* put(const char* here, std::uint64_t word, std::uint64_t changed,
                                          std::uint64_t line_ends, char* to) {
    return Isa::put_slots(here, changed & ~word, (changed & word) | line_ends, to);
  }
};

// A Kept type that reads the column plan takes it when made; the others start empty.
template <class Kept>
Kept kept_for(const ColumnPlan& plan) {
  if constexpr (std::is_constructible_v<Kept, const ColumnPlan&>) {
    return Kept(plan);
  } else {
    return Kept{};
  }
}

// The lines of [walk.begin, limit), with `Kept` choosing the kept starts of each block and `Put`
// writing the bytes chosen. Per block:
// - Kept marks the word starts of the wanted columns, K;
// - adding K to the word bytes carries from each kept start through its word to the byte after
//   it, which gives the kept bytes and where each kept word ends at once;
// - an empty line, a newline where a line begins, cuts the block and ends the run.
// Carried from block to block: whether the last byte was a word byte, whether a line begins at
// the next one, Kept's state for the line that goes on, and whether a kept word goes on. A batch
// begins at the start of a line, so nothing is carried from the batch before.
// For example, column 2 of two lines (masks drawn as in common/bits.h, bit i as the i-th
// character from the left):
//   bytes        ab cd>ef$ gh ij$
//   word         11.11.11..11.11.
//   kept (K)     ...1.........1..   the second start of each line
//   word + K     11...111..11...1   each kept word's bits carried out past its end
//   changed      ...111.......111   (word + K) ^ word: the kept bytes and the byte after each
//   space slots  .....1.........1   changed, not word: a space before the byte after each kept word
//   byte slots   ...11...1....111   changed and word, with the newlines
// Slot 2i is the space before byte i and slot 2i+1 byte i, so the slots write `cd \nij \n`: the
// space before the tab ends `cd`, and the one before the last newline ends `ij`, which runs
// straight into it.
template <class Isa, class Kept, class Put = PutSlots>
[[gnu::noinline]] Stop pick_lines_compacted(const ColumnPlan& plan, LineWords&, const std::uint64_t* newlines,
                                            std::size_t limit, Walk& walk, char*& out) {
  const std::size_t begin = walk.begin;
  const LineBlocks blocks = line_blocks(plan.bytes, newlines, begin, limit);
  if (blocks.end == begin) return block_loop_stop(plan.bytes, newlines, nullptr, 0, begin, walk);
  const std::uint64_t wanted = plan.compaction_kept;
  char* to = out;
  const char* here = blocks.first;
  const char* const last = blocks.last;
  const std::uint64_t* line_ends_at = newlines + begin / block;
  std::uint64_t line_begins = std::uint64_t{1} << (begin % block);
  Kept kept_starts = kept_for<Kept>(plan);
  std::uint64_t word_carry = 0;  // the byte before a line is a newline
  std::uint64_t open = 0;        // a kept word goes on into this block
  std::uint64_t empty = 0;
  std::uint64_t keep = blocks.first_keep;
  for (;;) {
    if (here == last) keep &= blocks.last_keep;
    const std::uint64_t word = Isa::word_mask(here) & keep;
    std::uint64_t line_ends = *line_ends_at & keep;
    line_begins |= line_ends << 1;
    const std::uint64_t starts = bits::word_starts(word, word_carry);
    word_carry = word >> (block - 1);
    std::uint64_t kept = kept_starts(wanted, starts, line_ends, line_begins);
    empty = line_ends & line_begins;
    if (empty != 0) [[unlikely]] {
      const std::uint64_t before = bits::below(static_cast<std::size_t>(std::countr_zero(empty)));
      kept &= before;
      line_ends &= before;
    }
    const std::uint64_t sum = word + (kept | open);
    open = std::uint64_t{sum < word};
    const std::uint64_t changed = sum ^ word;
    // path: a block written
    to = Put::template put<Isa>(here, word, changed, line_ends, to);
    line_begins = line_ends >> (block - 1);
    if (empty != 0 || here == last) break;
    here += block;
    ++line_ends_at;
    keep = ~std::uint64_t{0};
  }
  out = to;
  return block_loop_stop(plan.bytes, newlines, here, empty, blocks.end, walk);
}

// The loop for `passes` rounds, up to the most any column list that compaction takes needs.
template <class Isa, std::size_t... passes>
constexpr auto compacted_loops(std::index_sequence<passes...>) {
  return std::array{pick_lines_compacted<Isa, KeptCompacted<passes>>...};
}

template <class Isa>
LineLoop lines_compacted(std::size_t passes) {
  static constexpr auto loops = compacted_loops<Isa>(std::make_index_sequence<compaction_columns + 1>());
  return loops[passes];
}

WORDTOOLS_ENGINE_END
#endif  // WORDPICK_KERNELS_COMPACTION_H
