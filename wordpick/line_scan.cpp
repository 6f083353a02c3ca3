// Setting up the per-line scan from the selection, and writing a line through the checked path.
#include "line_scan.h"

#include <algorithm>

namespace wordpick {

Search first_search(const Selection& selection) {
  constexpr std::size_t few_columns = 4;
  // The test reads only the last of `wanted`, so it relies on ascending order: {0, 4} gives
  // whole_line, while {2} named twice gives first_window.
  if (!selection.wanted.empty() && selection.wanted.back() >= few_columns) return Search::whole_line;
  return selection.wanted.size() == 1 && selection.slot.size() == 1 ? Search::one_column
                                                                    : Search::first_window;
}

LineWords line_words(const Selection& selection) {
  LineWords words{selection.wanted, selection.slot,
                  std::vector<Span>(selection.wanted.size() + 1, Span{0, 0})};
  words.wanted.push_back(no_column);
  // The bound is the selection's size, not that of `words.wanted`, now one longer: with three
  // wanted columns a slot of 7 becomes 3, the extra span made empty above.
  for (std::size_t& slot : words.slot) slot = std::min(slot, selection.wanted.size());
  return words;
}

LineScan line_scan(LineWords& words, const char* bytes, const Selection& selection) {
  // The scan borrows these arrays, so `words` must outlive it and not be resized.
  return {bytes,
          words.wanted.data(),
          words.slot.data(),
          words.slot.data() + words.slot.size(),
          words.found.data(),
          first_search(selection)};
}

[[gnu::noinline]] void put_words_carefully(const LineScan& scan, Output& out) {
  for (const std::size_t* slot = scan.slot; slot != scan.slot_end; ++slot) {
    const Span span = scan.found[*slot];
    // A column with an empty span adds no space either.
    if (span.end != span.begin) {
      put(out, scan.bytes + span.begin, span.end - span.begin);
      put(out, ' ');
    }
  }
  put(out, '\n');
}

}  // namespace wordpick
