// The line strategies, each a small type that says when it writes a batch correctly and how it
// writes lines, the list of them an engine has, and the first guess among those that take a
// batch. Which of them writes it is measured as the program runs (wordpick/choice.h).
#ifndef WORDPICK_KERNELS_STRATEGIES_H
#define WORDPICK_KERNELS_STRATEGIES_H

#include "kernels/base.h"
#include "kernels/column_blocks.h"
#include "kernels/compaction.h"
#include "kernels/find_words.h"
#include "kernels/masked.h"
#include "kernels/numbering.h"
#include "kernels/walk.h"
#include "kernels/window.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

// A strategy has its `id`, by which tests, diagnostics and builds ask for it;
// `runs_on<Isa>()`: whether an engine of `Isa` has the instructions it needs at all;
// `takes<Isa>(plan, length)`: whether it writes correctly a batch whose lines are of that length,
// for the arguments `plan` was made from, on an engine of `Isa`: by the shape of the column list,
// what the engine has, and the most columns it has bits or rounds for, never by what is faster;
// and `overrun`: how far past the end of its output it may write (0 where it writes
// nothing there). Then either
// - `put_line<Isa>(plan, line, first_column, begin, newline, to)`: writes the line
//   [begin, newline), finding its words in the scratch `line`, and returns true, or returns false
//   having written nothing where the line's first window cannot settle it (pick_lines_before
//   loops over lines with it; such a line is searched in full), or
// - `lines_before<Isa>(plan)`: a loop of its own that writes the batch.

// When the strategies that write a block at a time take a batch, and where each measured
// cheapest on the processors measured so far, which the first guess follows (doc/decisions.md
// has the figures). These are conditions on the plan and the line length alone, run for every
// batch.

// Whether compaction takes the columns of `plan` at all: each named at most once, in the line's
// order, and none past the last it has rounds for.
inline bool compaction_takes(const ColumnPlan& plan) {
  return plan.in_line_order && plan.compaction_passes <= compaction_columns;
}

// Whether compaction pays on lines of `length` for the columns of `plan`, where a vector of bytes
// is compressed in one instruction. Its cost is by the block, and by the rounds up to the last
// wanted column; the line-at-a-time loops' is by the line, and stops at each line's last wanted
// word. So it pays on lines up to a block long, and on lines of one to two blocks where it writes
// more than one column, which those loops find one by one.
inline bool compaction_was_cheapest_by_vector(const ColumnPlan& plan, LineLength length) {
  return compaction_takes(plan) &&
         (length == LineLength::short_lines || length == LineLength::up_to_a_block ||
          (length == LineLength::one_to_two_blocks && std::popcount(plan.compaction_kept) > 1));
}

// The same where the slots are compressed eight at a time through a table of shuffles, which costs
// more by the block: it pays only where more than two lines share a block and more than one column
// is written (one column of such lines is settled a block at a time already).
inline bool compaction_was_cheapest_by_table(const ColumnPlan& plan, LineLength length) {
  return compaction_takes(plan) && length == LineLength::short_lines &&
         std::popcount(plan.compaction_kept) > 1;
}

// Whether compaction pays for a batch of lines of `length` on an engine of `Isa`.
template <class Isa>
bool compaction_was_cheapest(const ColumnPlan& plan, LineLength length) {
  if constexpr (compresses_by_vector<Isa>) {
    return compaction_was_cheapest_by_vector(plan, length);
  } else {
    return compaction_was_cheapest_by_table(plan, length);
  }
}

// Whether numbering takes the columns of `plan`: each named at most once, in the line's order,
// and none past the last it has bits for.
inline bool numbering_takes(const ColumnPlan& plan) {
  return plan.in_line_order && plan.compaction_passes <= numbering_columns;
}

// Whether numbering takes the columns of `plan` on short lines that compaction's rounds cannot
// settle, a column past the last they reach being wanted: the per-line loops take them otherwise.
inline bool numbering_takes_past_rounds(const ColumnPlan& plan, LineLength length) {
  return numbering_takes(plan) && length == LineLength::short_lines &&
         plan.compaction_passes > compaction_columns;
}

// Whether numbering pays for a batch of lines of `length`, where a vector of bytes is compressed
// in one instruction. Its cost is by the block, and by the line within it, whatever the columns;
// rounds cost by the column up to the last wanted one, and the line-at-a-time loops by the wanted
// word. So it pays on lines of half a block to two blocks with two or more columns, where the
// last is the fifth or further on, and where rounds (up to the ninth) or the per-line loops (three
// columns or more) would take them. Shorter lines have too many lines to a block, longer ones too
// many blocks to a line.
inline bool numbering_was_cheapest_by_vector(const ColumnPlan& plan, LineLength length) {
  const auto columns = std::popcount(plan.compaction_kept);
  const std::size_t passes = plan.compaction_passes;
  if (!numbering_takes(plan) || columns < 2 || passes < 5) return false;
  return length == LineLength::up_to_a_block ||
         (length == LineLength::one_to_two_blocks && (passes <= compaction_columns || columns >= 3));
}

// The same where slots are compressed eight at a time through a table: the block costs more, and
// it pays only for many columns, or on short lines for two or more past compaction's rounds,
// where the per-line loops would take them. (One such column alone is found as cheaply by those
// loops where every line has it.)
inline bool numbering_was_cheapest_by_table(const ColumnPlan& plan, LineLength length) {
  const auto columns = std::popcount(plan.compaction_kept);
  return (numbering_takes_past_rounds(plan, length) && columns >= 2) ||
         (numbering_takes(plan) && ((length == LineLength::up_to_a_block && columns >= 8) ||
                                    (length == LineLength::one_to_two_blocks && columns >= 12)));
}

template <class Isa>
bool numbering_was_cheapest(const ColumnPlan& plan, LineLength length) {
  if constexpr (compresses_by_vector<Isa>) {
    return numbering_was_cheapest_by_vector(plan, length);
  } else {
    return numbering_was_cheapest_by_table(plan, length);
  }
}

// Whether the columns of `plan` are the first few of a line, each once and in order, as
// `$(seq 1 20)` names them.
inline bool wants_leading_columns(const ColumnPlan& plan) {
  return numbering_takes(plan) && plan.compaction_passes > 0 &&
         plan.compaction_kept == bits::low(plan.compaction_passes);
}

// Whether keeping every start of a block pays for such columns: wherever numbering does, whose
// loop it then leaves out for a test and a branch a block; and where slots are compressed through
// a table, from eight columns on lines of one to two blocks too (numbering alone pays there from
// twelve), as most of their blocks need no numbering then. Fewer columns, or shorter lines, are
// found for less by the per-line loops and by rounds.
template <class Isa>
bool leading_was_cheapest(const ColumnPlan& plan, LineLength length) {
  if (!wants_leading_columns(plan)) return false;
  if constexpr (!compresses_by_vector<Isa>) {
    if (length == LineLength::one_to_two_blocks && std::popcount(plan.compaction_kept) >= 8) return true;
  }
  return numbering_was_cheapest<Isa>(plan, length);
}

// Whether ranking pays for a batch of lines of `length`: where more than two lines share a block
// and a column past those compaction's rounds reach is wanted, which the per-line loops would
// take. Its cost is by the block, with no loop over the lines or the columns.
inline bool ranking_was_cheapest(const ColumnPlan& plan, LineLength length) {
  return numbering_takes_past_rounds(plan, length);
}

// Whether masking the blocks was cheapest for lines of `length`: where a vector of bytes is
// compressed in one instruction, for two or more columns in the line's order on lines of half a
// block or more, where it writes a block in fewer instructions than rounds, numbering or the
// per-line loops (a single column is found as cheaply a line at a time, and shorter lines have too
// many lines to a block). Through a table of shuffles it costs more than the per-line loops.
template <class Isa>
bool masking_was_cheapest(const ColumnPlan& plan, LineLength length) {
  return compresses_by_vector<Isa> && plan.in_line_order && std::popcount(plan.compaction_kept) >= 2 &&
         length != LineLength::short_lines;
}

// Lines a block at a time by compaction, on engines that compress bytes (compaction.h).
struct Compacted {
  static constexpr StrategyId id = StrategyId::compacted;
  static constexpr std::size_t overrun = block;  // whole vectors are stored
  template <class Isa>
  static constexpr bool runs_on() {
    return compresses<Isa>;
  }
  template <class Isa>
  static bool takes(const ColumnPlan& plan, LineLength) {
    return runs_on<Isa>() && compaction_takes(plan);
  }
  template <class Isa>
  static LineLoop lines_before(const ColumnPlan& plan) {
    if constexpr (compresses<Isa>) {
      return lines_compacted<Isa>(plan.compaction_passes);
    } else {
      return nullptr;  // never taken
    }
  }
};

// Lines a block at a time by compaction, every start ranked within its line in a register, on
// engines that rank a vector of bytes at once (numbering.h).
struct Ranked {
  static constexpr StrategyId id = StrategyId::ranked;
  static constexpr std::size_t overrun = block;  // whole vectors are stored
  template <class Isa>
  static constexpr bool runs_on() {
    return ranks<Isa>;
  }
  template <class Isa>
  static bool takes(const ColumnPlan& plan, LineLength) {
    return runs_on<Isa>() && numbering_takes(plan);
  }
  template <class Isa>
  static LineLoop lines_before(const ColumnPlan&) {
    if constexpr (ranks<Isa>) {
      return lines_ranked<Isa>();
    } else {
      return nullptr;  // never taken
    }
  }
};

// Lines a block at a time by compaction, every start numbered within its line at once, on engines
// that compress bytes and run pdep in one step (numbering.h).
struct Numbered {
  static constexpr StrategyId id = StrategyId::numbered;
  static constexpr std::size_t overrun = block;  // whole vectors are stored
  template <class Isa>
  static constexpr bool runs_on() {
    return numbers<Isa>;
  }
  template <class Isa>
  static bool takes(const ColumnPlan& plan, LineLength) {
    return runs_on<Isa>() && numbering_takes(plan);
  }
  template <class Isa>
  static LineLoop lines_before(const ColumnPlan&) {
    if constexpr (numbers<Isa>) {
      return lines_numbered<Isa>();
    } else {
      return nullptr;  // never taken
    }
  }
};

// The same where the columns wanted are a line's first ones: a block's starts are all kept while
// no line in it can have more words than that, and numbered otherwise (numbering.h).
struct Leading {
  static constexpr StrategyId id = StrategyId::leading;
  static constexpr std::size_t overrun = block;  // whole vectors are stored
  template <class Isa>
  static constexpr bool runs_on() {
    return numbers<Isa>;
  }
  template <class Isa>
  static bool takes(const ColumnPlan& plan, LineLength) {
    return runs_on<Isa>() && wants_leading_columns(plan);
  }
  template <class Isa>
  static LineLoop lines_before(const ColumnPlan&) {
    if constexpr (numbers<Isa>) {
      return lines_leading<Isa>();
    } else {
      return nullptr;  // never taken
    }
  }
};

// Lines of any length a block at a time by masks, each block's bytes compressed once, on engines
// that compress bytes and run pdep in one step (masked.h).
struct Masked {
  static constexpr StrategyId id = StrategyId::masked;
  static constexpr std::size_t overrun = block;  // whole vectors are stored
  template <class Isa>
  static constexpr bool runs_on() {
    return masks_blocks<Isa>;
  }
  template <class Isa>
  static bool takes(const ColumnPlan& plan, LineLength) {
    return runs_on<Isa>() && plan.in_line_order;
  }
  template <class Isa>
  static LineLoop lines_before(const ColumnPlan& plan) {
    if constexpr (masks_blocks<Isa>) {
      return lines_masked<Isa>(plan.compaction_passes);
    } else {
      return nullptr;  // never taken
    }
  }
};

// One of the first four columns, written once: a block at a time (column_blocks.h).
struct ColumnByBlocks {
  static constexpr StrategyId id = StrategyId::column_by_blocks;
  static constexpr std::size_t overrun = 0;
  template <class Isa>
  static constexpr bool runs_on() {
    return true;
  }
  template <class Isa>
  static bool takes(const ColumnPlan& plan, LineLength) {
    return plan.one_column;
  }
  template <class Isa>
  static LineLoop lines_before(const ColumnPlan& plan) {
    return column_by_blocks<Isa>(plan.wanted[0]);
  }
};

// The same from each line's first window.
struct ColumnInWindow {
  static constexpr StrategyId id = StrategyId::column_in_window;
  static constexpr std::size_t overrun = 0;
  template <class Isa>
  static constexpr bool runs_on() {
    return true;
  }
  template <class Isa>
  static bool takes(const ColumnPlan& plan, LineLength) {
    return plan.one_column;
  }
  template <class Isa>
  [[gnu::always_inline]] static bool put_line(const ColumnPlan& plan, LineWords&, std::size_t first_column,
                                              std::size_t begin, std::size_t newline, char*& to) {
    return put_word_in_window<Isa>(plan.bytes + begin, newline - begin, first_column, to);
  }
};

// Up to four arguments, every wanted word among the first four: from each line's first window.
struct FirstWindow {
  static constexpr StrategyId id = StrategyId::first_window;
  static constexpr std::size_t overrun = 0;
  template <class Isa>
  static constexpr bool runs_on() {
    return true;
  }
  template <class Isa>
  static bool takes(const ColumnPlan& plan, LineLength) {
    return plan.within_window;
  }
  template <class Isa>
  [[gnu::always_inline]] static bool put_line(const ColumnPlan& plan, LineWords&, std::size_t,
                                              std::size_t begin, std::size_t newline, char*& to) {
    return put_words_in_window<Isa>(plan, plan.bytes + begin, newline - begin, to);
  }
};

// Each column named once, in the line's order: each word written as soon as it is found.
struct InOrder {
  static constexpr StrategyId id = StrategyId::in_order;
  static constexpr std::size_t overrun = 0;
  template <class Isa>
  static constexpr bool runs_on() {
    return true;
  }
  template <class Isa>
  static bool takes(const ColumnPlan& plan, LineLength) {
    return plan.in_line_order;
  }
  template <class Isa>
  [[gnu::always_inline]] static bool put_line(const ColumnPlan& plan, LineWords&, std::size_t,
                                              std::size_t begin, std::size_t newline, char*& to) {
    to = put_words_as_found<Isa>(plan, begin, newline, to);
    return true;
  }
};

// The same with each word copied in pieces of `long_word` bytes: where most words run past
// `short_word` (paths, addresses, commands), one copy and no branch a word; where they are short,
// longer stores for nothing.
struct LongWords {
  static constexpr StrategyId id = StrategyId::long_words;
  static constexpr std::size_t overrun = long_word - short_word;  // the room check allows for short_word
  template <class Isa>
  static constexpr bool runs_on() {
    return true;
  }
  template <class Isa>
  static bool takes(const ColumnPlan& plan, LineLength) {
    return plan.in_line_order;
  }
  template <class Isa>
  [[gnu::always_inline]] static bool put_line(const ColumnPlan& plan, LineWords&, std::size_t,
                                              std::size_t begin, std::size_t newline, char*& to) {
    to = put_words_as_found<Isa, long_word>(plan, begin, newline, to);
    return true;
  }
};

// Up to four arguments in any order: the line's wanted words found, then written in argument
// order.
struct WholeLine {
  static constexpr StrategyId id = StrategyId::whole_line;
  static constexpr std::size_t overrun = 0;
  template <class Isa>
  static constexpr bool runs_on() {
    return true;
  }
  template <class Isa>
  static bool takes(const ColumnPlan& plan, LineLength) {
    return plan.few_columns;
  }
  template <class Isa>
  [[gnu::always_inline]] static bool put_line(const ColumnPlan& plan, LineWords& line, std::size_t,
                                              std::size_t begin, std::size_t newline, char*& to) {
    lacks_words(plan, line, find_words<Isa>(plan, line, begin, newline));
    to = put_words(plan, line, to);
    return true;
  }
};

// Each column named once, in the reverse of the line's order: the words found, written last first.
struct ReverseOrder {
  static constexpr StrategyId id = StrategyId::reverse_order;
  static constexpr std::size_t overrun = 0;
  template <class Isa>
  static constexpr bool runs_on() {
    return true;
  }
  template <class Isa>
  static bool takes(const ColumnPlan& plan, LineLength) {
    return plan.reverse_line_order;
  }
  template <class Isa>
  [[gnu::always_inline]] static bool put_line(const ColumnPlan& plan, LineWords& line, std::size_t,
                                              std::size_t begin, std::size_t newline, char*& to) {
    to = put_words_reversed(plan, line, find_words<Isa, true>(plan, line, begin, newline), to);
    return true;
  }
};

// Any list: the words found, and for each run of arguments in order the part the line has.
struct ManyColumns {
  static constexpr StrategyId id = StrategyId::many_columns;
  static constexpr std::size_t overrun = 0;
  template <class Isa>
  static constexpr bool runs_on() {
    return true;
  }
  template <class Isa>
  static bool takes(const ColumnPlan&, LineLength) {
    return true;
  }
  template <class Isa>
  [[gnu::always_inline]] static bool put_line(const ColumnPlan& plan, LineWords& line, std::size_t,
                                              std::size_t begin, std::size_t newline, char*& to) {
    to = put_found_words(plan, line, find_words<Isa, true>(plan, line, begin, newline), to);
    return true;
  }
};

// What every strategy must have, on an engine of `Isa`: a strategy that lacks a member, or
// misspells one, fails the build rather than taking a default.
template <class Strategy, class Isa>
concept LineStrategy = requires(const ColumnPlan& plan, LineWords& line, LineLength length,
                                std::size_t column, char*& to) {
  { Strategy::id } -> std::convertible_to<StrategyId>;
  { Strategy::overrun } -> std::convertible_to<std::size_t>;
  { Strategy::template runs_on<Isa>() } -> std::same_as<bool>;
  { Strategy::template takes<Isa>(plan, length) } -> std::same_as<bool>;
}
&&(
    requires(const ColumnPlan& plan, LineWords& line, std::size_t column, char*& to) {
      { Strategy::template put_line<Isa>(plan, line, column, column, column, to) } -> std::same_as<bool>;
    } ||
    requires(const ColumnPlan& plan) {
      { Strategy::template lines_before<Isa>(plan) } -> std::same_as<LineLoop>;
    });

// A batch's loop, and how far past its output it may write.
struct BatchLoop {
  LineLoop lines_before;
  std::size_t overrun;
};

// The loop of `Strategy` for a batch of lines of `length`.
template <class Isa, class Strategy>
BatchLoop loop_of(const ColumnPlan& plan, LineLength length) {
  if constexpr (requires { Strategy::template lines_before<Isa>(plan); }) {
    return {Strategy::template lines_before<Isa>(plan), Strategy::overrun};
  } else {
    return {line_loop<Isa, Strategy>(length), Strategy::overrun};
  }
}

// Whether `Strategies` name every StrategyId once each.
template <class... Strategies>
consteval bool each_strategy_once() {
  const StrategyId ids[] = {Strategies::id...};
  for (std::size_t id = 0; id < strategy_count; ++id) {
    if (std::count(std::begin(ids), std::end(ids), static_cast<StrategyId>(id)) != 1) return false;
  }
  return sizeof...(Strategies) == strategy_count;
}

// The first guess among the strategies `takes` (on an engine of `Isa`, for a batch of lines of
// `length` and the columns of `plan`), which writes a run's first batches, and small inputs,
// before any strategy is measured: where a block-at-a-time strategy measured cheapest when the
// strategies were last measured (masked: on an AMD EPYC of the Zen 5 family, 2027-01-01), that one; otherwise
// the first that takes the batch of the per-line strategies below, most specific first. many_columns takes
// any batch.
template <class Isa>
StrategyId first_guess(const ColumnPlan& plan, LineLength length, StrategySet takes) {
  const auto taken = [takes](StrategyId id) { return (takes & strategy_bit(id)) != 0; };
  using enum StrategyId;
  if (taken(ranked) && ranking_was_cheapest(plan, length)) return ranked;
  if (taken(leading) && leading_was_cheapest<Isa>(plan, length)) return leading;
  if (taken(masked) && masking_was_cheapest<Isa>(plan, length)) return masked;
  if (taken(numbered) && numbering_was_cheapest<Isa>(plan, length)) return numbered;
  if (taken(compacted) && compaction_was_cheapest<Isa>(plan, length)) return compacted;
  // One column of short lines is settled a block at a time where no compaction is cheaper.
  if (taken(column_by_blocks) && !compresses_by_vector<Isa> && length == LineLength::short_lines)
    return column_by_blocks;
  for (const StrategyId id : {column_in_window, first_window, in_order, whole_line, reverse_order}) {
    if (taken(id)) return id;
  }
  return many_columns;
}

// The strategies of an engine of `Isa`. A strategy left out, named twice or lacking a member
// fails the build.
template <class Isa, class... Strategies>
struct StrategyList {
  static_assert((LineStrategy<Strategies, Isa> && ...), "a line strategy lacks a member");
  static_assert(each_strategy_once<Strategies...>(), "the list must name every StrategyId once");

  // The strategies that take a batch of lines of `length`, and the first guess among them.
  static BatchShape shape(const ColumnPlan& plan, LineLength length) {
    const StrategySet taking = takes(plan, length);
    return {length, {taking}, first_guess<Isa>(plan, length, taking)};
  }

  // The strategies that take a batch of lines of `length`.
  static StrategySet takes(const ColumnPlan& plan, LineLength length) {
    return (taken<Strategies>(plan, length) | ...);
  }

  // The strategies an engine of `Isa` runs at all: each takes some batch there.
  static constexpr StrategySet available() { return (runs<Strategies>() | ...); }

  // The loop of the strategy `id`.
  static BatchLoop loop(StrategyId id, const ColumnPlan& plan, LineLength length) {
    BatchLoop found{};
    (loop_if<Strategies>(id, plan, length, found), ...);
    return found;
  }

 private:
  // Folds over the list go through these, which every linter parses.
  template <class Strategy>
  static StrategySet taken(const ColumnPlan& plan, LineLength length) {
    return Strategy::template takes<Isa>(plan, length) ? strategy_bit(Strategy::id) : 0;
  }
  template <class Strategy>
  static constexpr StrategySet runs() {
    return Strategy::template runs_on<Isa>() ? strategy_bit(Strategy::id) : 0;
  }

  template <class Strategy>
  static void loop_if(StrategyId id, const ColumnPlan& plan, LineLength length, BatchLoop& found) {
    if (Strategy::id == id) found = loop_of<Isa, Strategy>(plan, length);
  }
};

template <class Isa>
using LineStrategies =
    StrategyList<Isa, Ranked, Leading, Numbered, Compacted, Masked, ColumnByBlocks, ColumnInWindow,
                 FirstWindow, InOrder, LongWords, WholeLine, ReverseOrder, ManyColumns>;

WORDTOOLS_ENGINE_END
#endif  // WORDPICK_KERNELS_STRATEGIES_H
