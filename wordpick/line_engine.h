// An engine: the line loop's kernels compiled for one instruction set (each file in engines/
// makes one from line_kernels.h), and the choice among those this build has (engines.cpp).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "bits.h"
#include "column_plan.h"
#include "engines.h"
#include "input.h"
#include "long_line.h"
#include "output.h"
#include "selection.h"
#include "word_rule.h"

namespace wordpick {

// The ways a batch of lines can be written (kernels/strategies.h, where each says when it writes a
// batch correctly), by name, so that tests, diagnostics and builds can hold a batch to one. This
// list is the one place a strategy is named: the ids, the names and their count are made from it,
// so no two can fall out of step. New ones go at the end, so that the fuzzers' seeds keep theirs.
// clang-format off
#define WORDPICK_STRATEGIES(X) \
  X(ranked) \
  X(leading) \
  X(numbered) \
  X(compacted) \
  X(column_by_blocks) \
  X(column_in_window) \
  X(first_window) \
  X(in_order) \
  X(whole_line) \
  X(reverse_order) \
  X(many_columns) \
  X(long_words) \
  X(masked)
// clang-format on

enum class StrategyId {
#define WORDPICK_STRATEGY_ID(name) name,
  WORDPICK_STRATEGIES(WORDPICK_STRATEGY_ID)
#undef WORDPICK_STRATEGY_ID
};
inline constexpr std::string_view strategy_names[] = {
#define WORDPICK_STRATEGY_NAME(name) #name,
    WORDPICK_STRATEGIES(WORDPICK_STRATEGY_NAME)
#undef WORDPICK_STRATEGY_NAME
};
inline constexpr std::size_t strategy_count = std::size(strategy_names);
constexpr std::string_view strategy_name(StrategyId id) {
  return strategy_names[static_cast<std::size_t>(id)];
}

// A set of strategies, bit i for StrategyId i.
using StrategySet = std::uint32_t;
constexpr StrategySet strategy_bit(StrategyId id) { return StrategySet{1} << static_cast<unsigned>(id); }
static_assert(strategy_count <= 32);

// How long a batch's lines are, judged from a sample of them (kernels/walk.h): more than two to a
// block, one to two to a block, one to two blocks to a line, or longer or mixed.
enum class LineLength { short_lines, up_to_a_block, one_to_two_blocks, other };
inline constexpr std::size_t line_length_count = 4;
inline constexpr std::string_view line_length_names[line_length_count] = {"short_lines", "up_to_a_block",
                                                                          "one_to_two_blocks", "other"};

// A run chooses among the strategies of up to two engines: the fastest this processor runs, which
// marks the newlines and takes long lines, and the next it runs. Which of them writes a batch
// cheaper depends on the processor and the text, as with the strategies of one engine: on short
// lines a 64-byte classifier can cost more than two of 32.
inline constexpr std::size_t engine_slots = 2;

// What the choice of a batch's strategy rests on: how long its lines are, the strategies that
// write it correctly on each engine of the run (the first's alone where an engine reports it),
// and the first guess among the first engine's before any is measured.
struct BatchShape {
  LineLength length;
  std::array<StrategySet, engine_slots> takes;
  StrategyId guess;
};

// How a batch is written: with which strategy, on lines of which length, and up to where: a line
// that ends at `until` or past it is left for the next batch, once the batch has written one.
struct BatchPlan {
  LineLength length;
  StrategyId strategy;
  std::size_t until;
};

// A batch: one call of Engine::pick_lines, which writes the complete lines that have arrived, or
// those before the batch's `until`.
// What the driver (pick.cpp) and the kernels (line_kernels.h and kernels/) rely on, in one place:
// - Input: the bytes not yet consumed are [begin, end), and `begin` starts a line. The newline
//   bitmap covers every block below `end`, and has `newline_words_ahead` words to spare past it, which the
//   walk may read. The `padding` bytes from `end` on are zeroed (mark_newlines does it), so that scans may
//   read whole blocks past any byte they look at. No newline lies in [begin, searched).
// - At its start a batch marks a newline in the bitmap at `end`, a mark with no byte behind it,
//   so that the walk needs no other bound; it stands until more bytes arrive and mark_newlines
//   marks that word again.
// - Output: lines go straight into the buffer while the room check (room_ends) says that they
//   fit. A copy may write up to `short_word` bytes past a word, and a strategy up to its
//   `overrun` past its output, so the check leaves that much spare. A line the check cannot vouch
//   for goes through the careful path, which flushes as it needs.
// - A strategy's put_line that returns false has written nothing: the line is found again in full.
// - At its end `begin` starts a line again. True: an empty line ended the run, and `begin` is
//   just past it. False: either every complete line is written, no newline lies in [begin, end),
//   and `searched` is `end`; or the batch stopped at `until`, a complete line starts at `begin`,
//   and `searched` is `begin`, so that the next batch goes on there. Between batches only the
//   driver moves `begin` and `searched`: it moves an unfinished line to the front, and feeds a
//   long line past them.
// Debug builds check these where a batch starts and ends (batch_starts, batch_ends).
struct Engine {
  engines::Id id;
  // The strategies its instructions run, each of which takes some batch.
  StrategySet strategies;
  // Marks the newlines among the bytes [from, to) of the input that have just arrived.
  void (*mark_newlines)(Input& in, std::size_t from, std::size_t to);
  // What the batch of lines that have arrived is like, for the choice of its strategy.
  BatchShape (*shape)(const Input& in, const ColumnPlan& plan);
  // The strategies that take a batch of lines of `length`, as the run's first engine judged it.
  StrategySet (*takes)(const ColumnPlan& plan, LineLength length);
  // Writes the complete lines that have arrived as `batch` says, with a strategy that `shape` says
  // takes them, finding each line's words in `line`; true when an empty line ended the run. `repeats` is the
  // most times any column is named, which bounds a line's output.
  bool (*pick_lines)(Input& in, const ColumnPlan& plan, LineWords& line, std::size_t repeats, Output& out,
                     BatchPlan batch);
  // Takes the piece [pos, to) of a long line, keeping its wanted words.
  void (*feed_long_line)(LongLine& line, const Selection& selection, const char* bytes, std::size_t pos,
                         std::size_t to);
};

extern const Engine plain_engine;
extern const Engine portable_engine;
#if defined(WORDTOOLS_X86)
extern const Engine sse2_engine;
extern const Engine avx2_engine;
extern const Engine avx2_bmi_engine;
#endif
#if defined(WORDTOOLS_DEPOSIT)
extern const Engine avx2_deposit_engine;
#endif
#if defined(WORDTOOLS_AVX512)
extern const Engine avx512_engine;
#endif
#if defined(WORDTOOLS_NEON)
extern const Engine neon_engine;
#endif

#if defined(WORDTOOLS_CHECK_BATCHES)
inline bool starts_line(const Input& in, std::size_t at) { return at == 0 || in.bytes[at - 1] == '\n'; }

inline bool no_newline(const Input& in, std::size_t from, std::size_t to) {
  return from >= to || std::memchr(in.bytes.get() + from, '\n', to - from) == nullptr;
}

inline void batch_starts(const Input& in, const Output& out) {
  assert(in.begin <= in.end && in.end <= in.capacity && out.used <= out.size);
  assert(starts_line(in, in.begin));
  assert(no_newline(in, in.begin, std::min(in.searched, in.end)));
  assert(
      std::all_of(in.bytes.get() + in.end, in.bytes.get() + in.end + padding, [](char c) { return c == 0; }));
}

inline void batch_ends(const Input& in, const Output& out, bool ended) {
  assert(in.begin <= in.end && out.used <= out.size);
  assert(starts_line(in, in.begin));
  if (ended) {
    assert(in.begin > 0 && starts_line(in, in.begin - 1));
  } else if (in.searched != in.end) {
    assert(in.searched == in.begin && !no_newline(in, in.begin, in.end));
  } else {
    assert(no_newline(in, in.begin, in.end));
  }
}
#else
inline void batch_starts(const Input&, const Output&) {}
inline void batch_ends(const Input&, const Output&, bool) {}
#endif

// Every engine this build has, fastest first, and the fastest this processor runs.
std::span<const Engine> all_engines();
const Engine& fastest_engine();

// The engines a run chooses strategies among, the fastest first; the second is null where the
// processor runs no other, or where the build is held to one engine, to measure it alone.
using RunEngines = std::array<const Engine*, engine_slots>;
RunEngines run_engines();

}  // namespace wordpick
