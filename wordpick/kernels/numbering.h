// Short and middling lines a block at a time by compaction, with every word start of the block
// numbered within its line at once, for engines that compress bytes and run pdep in one step.
//
// Rounds of first_start_or_newline (compaction.h) cost one per column up to the last wanted, so
// they stop paying past the ninth. Numbering costs one step per line of the block instead,
// however many columns are wanted: the starts and newlines of the block are packed into one list
// (pext), in which each line's starts are a run between two newlines; the wanted-column mask,
// shifted past the words the line had before, is cut to the run's length and laid over it; and
// the kept bits go back to where their starts are (pdep).
//
// Where more than two lines share a block, that loop over the block's lines costs too much; an
// engine that ranks a vector of bytes at once (Isa::kept_in_list) numbers the same list in a
// register instead, with no loop at all, so that columns past the ninth cost what the first do.
#ifndef WORDPICK_KERNELS_NUMBERING_H
#define WORDPICK_KERNELS_NUMBERING_H

#include "kernels/base.h"
#include "kernels/compaction.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

template <class Isa>
concept numbers = compresses<Isa> && requires(std::uint64_t x) {
  { Isa::extract(x, x) } -> std::same_as<std::uint64_t>;
  { Isa::deposit(x, x) } -> std::same_as<std::uint64_t>;
};

// How many words the line that goes on past a block has had by its end, given `words` before the
// block, up to numbering_columns: past that no column is wanted.
inline std::size_t words_going_on(std::size_t words, std::uint64_t starts, std::uint64_t line_ends) {
  if (line_ends == 0) {
    return std::min(words + static_cast<std::size_t>(std::popcount(starts)), numbering_columns);
  }
  // The starts past the block's last newline (which is no start itself).
  const auto last = static_cast<std::size_t>(63 - std::countl_zero(line_ends));
  return static_cast<std::size_t>(std::popcount(starts >> last));
}

// The kept starts of a block by numbering them within their lines, where the line that goes on
// into it had `words` before it, up to numbering_columns; `words` becomes that of the line that
// goes on past it.
template <class Isa>
std::uint64_t numbered_starts(std::uint64_t wanted, std::uint64_t starts, std::uint64_t line_ends,
                              std::size_t& words) {
  const std::uint64_t events = starts | line_ends;
  std::uint64_t ends = Isa::extract(line_ends, events);  // the newlines, in the list's order
  const auto count = static_cast<std::size_t>(std::popcount(events));
  std::uint64_t kept = 0;
  std::size_t from = 0;  // where the starts of the line go on in the list
  std::size_t before = words;
  for (;;) {
    const std::size_t to = ends == 0 ? count : static_cast<std::size_t>(std::countr_zero(ends));
    // A block has at most 32 starts, so a run is shorter than 64; an empty run at the list's end
    // may begin at 64, where the shift is taken modulo 64 and moves nothing.
    const std::size_t run = to - from;
    const std::uint64_t columns = before < numbering_columns ? wanted >> before : 0;
    kept |= (columns & bits::below(run)) << (from % block);
    if (ends == 0) {
      words = std::min(before + run, numbering_columns);
      break;
    }
    before = 0;
    from = to + 1;
    ends &= ends - 1;
  }
  return Isa::deposit(kept, events);
}

// The kept starts of a block by numbering them within their lines; for pick_lines_compacted.
template <class Isa>
class KeptNumbered {
 public:
  std::uint64_t operator()(std::uint64_t wanted, std::uint64_t starts, std::uint64_t line_ends,
                           std::uint64_t) {
    return numbered_starts<Isa>(wanted, starts, line_ends, words);
  }

  // For a block whose starts were kept without numbering them: the words of the line going on.
  std::size_t words_before() const { return words; }
  void count_words(std::uint64_t starts, std::uint64_t line_ends) {
    words = words_going_on(words, starts, line_ends);
  }

 private:
  // How many words the line that goes on into the block had before it, up to numbering_columns:
  // past that no column is wanted.
  std::size_t words = 0;
};

template <class Isa>
LineLoop lines_numbered() {
  return pick_lines_compacted<Isa, KeptNumbered<Isa>>;
}

// The kept starts of a block where the columns wanted are a line's first ones: all of its starts
// while no line in it can have more words than that, as most blocks are where the list reaches
// past the words lines have; numbered within their lines otherwise. Numbering's loop over the
// block's lines, and the branch that ends it, is what this saves.
template <class Isa>
class KeptLeading {
 public:
  std::uint64_t operator()(std::uint64_t wanted, std::uint64_t starts, std::uint64_t line_ends,
                           std::uint64_t line_begins) {
    const auto columns = static_cast<std::size_t>(std::countr_one(wanted));
    if (numbered.words_before() + static_cast<std::size_t>(std::popcount(starts)) > columns) {
      return numbered(wanted, starts, line_ends, line_begins);  // path: numbered
    }
    numbered.count_words(starts, line_ends);
    return starts;  // path: every start kept
  }

 private:
  KeptNumbered<Isa> numbered;
};

template <class Isa>
LineLoop lines_leading() {
  return pick_lines_compacted<Isa, KeptLeading<Isa>>;
}

template <class Isa>
concept ranks = numbers<Isa> && requires(std::uint64_t x) {
  { Isa::kept_in_list(x, x, x, x) } -> std::same_as<std::uint64_t>;
};

// The kept starts of a block by ranking them within their lines in a register, where the line
// that goes on into it had `words` before it, up to numbering_columns.
template <class Isa>
std::uint64_t ranked_starts(std::uint64_t wanted, std::uint64_t starts, std::uint64_t line_ends,
                            std::size_t words) {
  const std::uint64_t events = starts | line_ends;
  return Isa::deposit(
      Isa::kept_in_list(wanted, Isa::extract(starts, events), Isa::extract(line_ends, events), words),
      events);
}

// The same, for pick_lines_compacted.
template <class Isa>
class KeptRanked {
 public:
  std::uint64_t operator()(std::uint64_t wanted, std::uint64_t starts, std::uint64_t line_ends,
                           std::uint64_t) {
    const std::uint64_t kept = ranked_starts<Isa>(wanted, starts, line_ends, words);
    words = words_going_on(words, starts, line_ends);
    return kept;
  }

 private:
  // As KeptNumbered's: the words the line that goes on had before the block, up to numbering_columns.
  std::size_t words = 0;
};

template <class Isa>
LineLoop lines_ranked() {
  return pick_lines_compacted<Isa, KeptRanked<Isa>>;
}

WORDTOOLS_ENGINE_END
#endif  // WORDPICK_KERNELS_NUMBERING_H
