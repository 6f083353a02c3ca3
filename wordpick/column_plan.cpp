// Working out the column plan from the selection, and writing a line through the checked path.
#include "column_plan.h"

#include <algorithm>

namespace wordpick {

namespace {

// Whether the arguments name each column at most once, in the order lines have them or in its
// reverse; arguments that select nothing write nothing, and may stand anywhere.
bool in_line_order(const Selection& selection, bool reversed) {
  std::size_t count = 0;
  for (std::size_t place : selection.slot) {
    if (place == no_column) continue;
    if (place != (reversed ? selection.wanted.size() - 1 - count : count)) return false;
    ++count;
  }
  return true;
}

}  // namespace

PlanStorage plan_storage(const Selection& selection) {
  PlanStorage storage{
      selection.wanted, selection.slot, {}, std::vector<Span>(selection.wanted.size() + 1, Span{0, 0})};
  storage.wanted.push_back(no_column);
  for (std::size_t& slot : storage.slot) slot = std::min(slot, selection.wanted.size());
  // Each run goes on as long as the places keep going one way; equal places go either way.
  const std::vector<std::size_t>& slot = storage.slot;
  for (std::size_t begin = 0, end = 0; begin < slot.size(); begin = end) {
    bool ascending = true, descending = true;
    for (end = begin + 1; end < slot.size(); ++end) {
      const bool up = ascending && slot[end] >= slot[end - 1];
      const bool down = descending && slot[end] <= slot[end - 1];
      if (!up && !down) break;
      ascending = up;
      descending = down;
    }
    storage.runs.push_back({begin, end, ascending});
  }
  return storage;
}

ColumnPlan column_plan(const PlanStorage& storage, const char* bytes, const Selection& selection) {
  const std::size_t passes = selection.wanted.empty() ? 0 : selection.wanted.back() + 1;
  const bool few_columns = selection.slot.size() <= window_columns;
  const bool within_window = few_columns && passes <= window_columns;
  // Rounds read only the bits below their passes, and take no list past compaction_columns.
  std::uint64_t kept = 0;
  for (std::size_t column : selection.wanted) {
    if (column < numbering_columns) kept |= std::uint64_t{1} << column;
  }
  return {bytes,
          storage.wanted.data(),
          storage.slot.data(),
          storage.slot.data() + storage.slot.size(),
          storage.runs.data(),
          storage.runs.data() + storage.runs.size(),
          within_window,
          within_window && selection.wanted.size() == 1 && selection.slot.size() == 1,
          in_line_order(selection, false),
          in_line_order(selection, true),
          few_columns,
          selection.wanted.empty() ? window_columns : std::min(selection.wanted.back(), window_columns),
          passes,
          kept};
}

[[gnu::noinline]] void put_words_carefully(const ColumnPlan& plan, const LineWords& line, std::size_t count,
                                           Output& out) {
  for_found_words(plan, line, count, [&plan, &out](Span span) {
    put(out, plan.bytes + span.begin, span.end - span.begin);
    put(out, ' ');
  });
  put(out, '\n');
}

}  // namespace wordpick
