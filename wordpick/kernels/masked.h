// Lines of any length a block at a time by masks, for columns each named at most once in the line's
// order, on engines that compress a block's bytes (Isa::put_bytes) and run pdep in one step.
//
// It shares compaction's loop (compaction.h): the block's masks, the kept starts of all its lines
// at once, and the kept bytes by adding them to the word mask, whose carry runs through each word
// and on into the next block. What differs is the writing and the columns it reaches:
// - the output is the block's bytes compressed once, the byte after each kept word made a space,
//   rather than 128 slots of a space and a byte: half the work where no kept word runs straight
//   into its newline. A block where one does needs a byte the input lacks, and is written as
//   slots;
// - columns past the 64 that numbering counts are reached by counting the starts of the line that
//   goes on into each block, the only line of a block that can have so many words before it.
#ifndef WORDPICK_KERNELS_MASKED_H
#define WORDPICK_KERNELS_MASKED_H

#include "kernels/base.h"
#include "kernels/compaction.h"
#include "kernels/numbering.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

template <class Isa>
concept masks_blocks = numbers<Isa> && requires(const char* from, std::uint64_t mask, char* to) {
  { Isa::put_bytes(from, mask, mask, to) } -> std::same_as<char*>;
};

// The highest column, plus one, whose kept starts are found by compaction's rounds rather than by
// the columns' numbers: a round costs a few additions, and from the third column on they cost more
// than the two pdeps of numbering.
inline constexpr std::size_t masked_rounds = 2;

// Writes a block's chosen bytes: the bytes of kept words and the newlines, and the byte after each
// kept word (`changed` less `word`) as a space. Where that byte is a newline, the space goes
// before it, a byte more than the block has: such a block is written as compaction's slots. (A
// byte expand that makes room for up to two such spaces in the register was measured no faster
// on the rows that need it, and slower where lines are short: doc/performance.md.)
struct PutBytes {
  template <class Isa>
  [[gnu::always_inline]] static char* put(const char* here, std::uint64_t word, std::uint64_t changed,
                                          std::uint64_t line_ends, char* to) {
    const std::uint64_t after = changed & ~word;
    if ((after & line_ends) == 0) [[likely]]
      return Isa::put_bytes(here, after, changed | line_ends, to);
    return Isa::put_slots(here, after, (changed & word) | line_ends, to);
  }
};

// The wanted columns from `first` on, as bits from bit 0 for column `first`, up to 64 of them;
// `wanted` is the first of the plan's list (ascending, ended by no_column) not below `first`.
inline std::uint64_t columns_from(const std::size_t* wanted, std::size_t first) {
  std::uint64_t columns = 0;
  for (; *wanted - first < block; ++wanted) columns |= std::uint64_t{1} << (*wanted - first);
  return columns;
}

// The kept starts of a block of many lines, for columns below numbering_columns, where the line
// that goes on into it had `before` words (up to numbering_columns) before it: ranked in a
// register where the engine can, numbered a line at a time otherwise.
template <class Isa>
std::uint64_t kept_of_lines(std::uint64_t wanted, std::uint64_t starts, std::uint64_t line_ends,
                            std::size_t before) {
  if constexpr (ranks<Isa>) {
    return ranked_starts<Isa>(wanted, starts, line_ends, before);
  } else {
    return numbered_starts<Isa>(wanted, starts, line_ends, before);
  }
}

// How a block's kept starts are found: by compaction's rounds, for the first few columns; by the
// columns' numbers, up to numbering_columns; and past them.
enum class Reach { rounds, numbered, past_numbered };

// The kept starts of a block by compaction's rounds, or by the columns' numbers. Where at most one
// line ends in the block, as in most blocks of lines longer than one, the starts before its
// newline are the words of the line going on from `words_` on, and those after it the words of
// the next line from 0 on: the wanted columns shifted so, laid over each by pdep, are the kept
// starts, with no loop and no list. Other blocks are numbered as kept_of_lines does. Past
// numbering_columns, the columns are laid over the line going on the same way, from the plan's
// list: only that line can reach them in a block, which holds at most 32 starts.
template <class Isa, Reach reach, std::size_t passes = 0>
class KeptMasked {
 public:
  explicit KeptMasked(const ColumnPlan& plan) : wanted_(plan.wanted), next_(plan.wanted) {}

  std::uint64_t operator()(std::uint64_t wanted, std::uint64_t starts, std::uint64_t line_ends,
                           std::uint64_t line_begins) {
    if constexpr (reach == Reach::rounds) return rounds_(wanted, starts, line_ends, line_begins);
    const std::uint64_t going_on = (line_ends - 1) & ~line_ends;  // all where no line ends
    const std::size_t before = std::min(words_, numbering_columns);
    std::uint64_t kept;
    if ((line_ends & (line_ends - 1)) == 0) [[likely]] {
      const std::uint64_t columns = before < numbering_columns ? wanted >> before : 0;
      // path: one line ends or none
      kept = Isa::deposit(columns, starts & going_on) | Isa::deposit(wanted, starts & ~going_on);
    } else {
      kept = kept_of_lines<Isa>(wanted, starts, line_ends, before);  // path: many lines numbered
    }
    if constexpr (reach == Reach::past_numbered) {
      const std::uint64_t its_starts = starts & going_on;
      if (words_ + static_cast<std::size_t>(std::popcount(its_starts)) > numbering_columns) [[unlikely]] {
        while (*next_ < words_) ++next_;
        kept |= Isa::deposit(columns_from(next_, words_), its_starts);  // path: past the numbered columns
      }
      if (line_ends != 0) next_ = wanted_;
    }
    // The starts past the block's last newline, with those before it where no line ends: without
    // a branch, which would go one way or the other as the lines cross blocks.
    const auto last = static_cast<unsigned>(63 - std::countl_zero(line_ends | 1));
    words_ = (words_ & (0 - std::size_t{line_ends == 0})) +
             static_cast<std::size_t>(std::popcount(starts >> last));
    return kept;
  }

 private:
  KeptCompacted<passes> rounds_;
  const std::size_t* wanted_;
  const std::size_t* next_;  // the first wanted column not below words_, or one before it
  std::size_t words_ = 0;    // the words of the line that goes on into the next block, so far
};

template <class Isa, class Kept>
constexpr LineLoop masked_loop = pick_lines_compacted<Isa, Kept, PutBytes>;

template <class Isa, std::size_t... passes>
constexpr auto masked_round_loops(std::index_sequence<passes...>) {
  return std::array{masked_loop<Isa, KeptMasked<Isa, Reach::rounds, passes>>...};
}

// The loop for columns up to `passes` (one more than the last wanted): rounds for the first few,
// numbering up to numbering_columns, and the count of the line going on past them.
template <class Isa>
LineLoop lines_masked(std::size_t passes) {
  static constexpr auto rounds = masked_round_loops<Isa>(std::make_index_sequence<masked_rounds + 1>());
  if (passes <= masked_rounds) return rounds[passes];
  if (passes <= numbering_columns) return masked_loop<Isa, KeptMasked<Isa, Reach::numbered>>;
  return masked_loop<Isa, KeptMasked<Isa, Reach::past_numbered>>;
}

WORDTOOLS_ENGINE_END
#endif  // WORDPICK_KERNELS_MASKED_H
