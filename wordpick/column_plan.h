// What the line loop asks of every line, worked out once from the arguments, and the scratch in
// which a line's wanted words are found before they are written in argument order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "output.h"
#include "selection.h"

namespace wordpick {

// A word found in a line; a column the line lacks has an empty span.
struct Span {
  std::size_t begin;
  std::size_t end;
};

// A stretch of the column arguments whose words lie in ascending (or descending) order in every
// line: the columns of it that a line has are a prefix of it (or a suffix), so a line costs by
// the columns it has, not by the arguments.
struct SlotRun {
  std::size_t begin;
  std::size_t end;
  bool ascending;
};

// Lines are looked at window first when every wanted word is among their first four, and there
// are at most four arguments: most lines then have them in their first window, whereas for words
// further on that look is mostly wasted.
inline constexpr std::size_t window_columns = 4;

// Engines that compress bytes write the lines of a block at once (kernels/compaction.h) where the
// arguments name each column at most once, in the line's order, and none past this many: each
// column up to the last wanted costs a round of additions per block, however many lines it holds.
inline constexpr std::size_t compaction_columns = 9;

// Numbering every word start of a block within its line (kernels/numbering.h) takes columns up to
// this many: a bit of one 64-bit mask for each.
inline constexpr std::size_t numbering_columns = 64;

// What the arguments ask of every line, and the buffer lines are read from: the strategies read
// it, and nothing writes it while lines are written.
struct ColumnPlan {
  const char* bytes;            // the input buffer
  const std::size_t* wanted;    // ends with no_column, which no line reaches
  const std::size_t* slot;      // a column that selects nothing has the place of the last span,
  const std::size_t* slot_end;  // which stays empty
  const SlotRun* runs;
  const SlotRun* runs_end;
  // What the arguments are like, which decides which strategies take a batch (kernels/strategies.h).
  bool within_window;             // at most window_columns of them, none past that column
  bool one_column;                // and they are one, which can select
  bool in_line_order;             // each column named at most once, in the line's order
  bool reverse_line_order;        // or in its reverse
  bool few_columns;               // at most window_columns of them
  std::size_t last_column;        // the last wanted column, or window_columns when none is
  std::size_t compaction_passes;  // one more than the last wanted column, or 0
  std::uint64_t compaction_kept;  // bit c is set where column c, below numbering_columns, is wanted
};

// The scratch of the line being written: where its wanted words were found, a span for each and
// one more that stays empty. Finding a line's words writes it.
struct LineWords {
  Span* found;
};

// What a ColumnPlan and a LineWords point into.
struct PlanStorage {
  std::vector<std::size_t> wanted;
  std::vector<std::size_t> slot;
  std::vector<SlotRun> runs;
  std::vector<Span> found;
};

PlanStorage plan_storage(const Selection& selection);

// The plan of `selection` for lines read into `bytes`, over `storage`, which outlives it.
ColumnPlan column_plan(const PlanStorage& storage, const char* bytes, const Selection& selection);

// The scratch of a line, over `storage`, which outlives it.
inline LineWords line_words(PlanStorage& storage) { return {storage.found.data()}; }

// Fills the spans of the wanted words from `count` on, which the line lacks.
inline void lacks_words(const ColumnPlan& plan, LineWords& line, std::size_t count) {
  for (; plan.wanted[count] != no_column; ++count) line.found[count] = {0, 0};
}

// Writes the selected words of a line, each followed by a space, then a newline, into an output
// buffer known to have room; returns the end of what it wrote. A lacking column copies 16 bytes
// that the end does not move past, rather than deciding a branch that is as good as random.
[[gnu::always_inline]] inline char* put_words(const ColumnPlan& plan, const LineWords& line, char* to) {
  for (const std::size_t* slot = plan.slot; slot != plan.slot_end; ++slot) {
    const Span span = line.found[*slot];
    to = put_word(to, plan.bytes + span.begin, span.end - span.begin);
  }
  *to++ = '\n';
  return to;
}

// Calls `use(span)` for each column argument in turn whose word is among the first `count` wanted
// words, which the line has: a prefix of each ascending run and a suffix of each descending one.
template <class Use>
[[gnu::always_inline]] inline void for_found_words(const ColumnPlan& plan, const LineWords& line,
                                                   std::size_t count, Use use) {
  for (const SlotRun* run = plan.runs; run != plan.runs_end; ++run) {
    const std::size_t* slot = plan.slot + run->begin;
    const std::size_t* end = plan.slot + run->end;
    if (run->ascending) {
      for (; slot != end && *slot < count; ++slot) use(line.found[*slot]);
    } else {
      slot = std::partition_point(slot, end, [count](std::size_t place) { return place >= count; });
      for (; slot != end; ++slot) use(line.found[*slot]);
    }
  }
}

// Writes the columns of a line whose words are the first `count` wanted ones, as put_words does.
[[gnu::always_inline]] inline char* put_found_words(const ColumnPlan& plan, const LineWords& line,
                                                    std::size_t count, char* to) {
  for_found_words(plan, line, count, [&to, &plan](Span span) {
    to = put_word(to, plan.bytes + span.begin, span.end - span.begin);
  });
  *to++ = '\n';
  return to;
}

// Writes the first `count` wanted words of a line last first, as put_words does where the
// arguments name each column once in the reverse of the line's order.
[[gnu::always_inline]] inline char* put_words_reversed(const ColumnPlan& plan, const LineWords& line,
                                                       std::size_t count, char* to) {
  while (count != 0) {
    const Span span = line.found[--count];
    to = put_found_word(to, plan.bytes + span.begin, span.end - span.begin);
  }
  *to++ = '\n';
  return to;
}

// The same through the checked path, near the end of the output buffer.
void put_words_carefully(const ColumnPlan& plan, const LineWords& line, std::size_t count, Output& out);

}  // namespace wordpick
