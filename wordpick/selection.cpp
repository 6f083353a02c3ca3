// Turning the column arguments into the selection the line loop uses.
#include "selection.h"

#include <algorithm>
#include <cctype>

namespace wordpick {

// Sorting and dropping duplicates first lets a binary search find each argument's place: columns
// 2, 0, 2 give `wanted` 0, 2 and `slot` 1, 0, 1.
Selection make_selection(const std::vector<std::size_t>& columns) {
  Selection selection;
  for (std::size_t column : columns) {
    if (column != no_column) selection.wanted.push_back(column);
  }
  std::sort(selection.wanted.begin(), selection.wanted.end());
  selection.wanted.erase(std::unique(selection.wanted.begin(), selection.wanted.end()),
                         selection.wanted.end());
  for (std::size_t column : columns) {
    const auto place = std::lower_bound(selection.wanted.begin(), selection.wanted.end(), column);
    // no_column was left out of `wanted`, so its search stops at end(), which must not be
    // dereferenced.
    const bool found = place != selection.wanted.end() && *place == column;
    selection.slot.push_back(found ? static_cast<std::size_t>(place - selection.wanted.begin()) : no_column);
  }
  return selection;
}

std::size_t most_repeats(const Selection& selection) {
  std::vector<std::size_t> times(selection.wanted.size(), 0);
  std::size_t most = 0;
  for (std::size_t place : selection.slot) {
    // Counted by place in `wanted`: slots 1, 0, 1 give 2, and no selectable column gives 0.
    if (place != no_column) most = std::max(most, ++times[place]);
  }
  return most;
}

std::size_t column_index(const char* s) {
  while (std::isspace(static_cast<unsigned char>(*s))) ++s;
  std::size_t number = 0;
  for (; std::isdigit(static_cast<unsigned char>(*s)); ++s) {
    const auto digit = static_cast<std::size_t>(*s - '0');
    // Tested before multiplying, so that number * 10 + digit cannot pass no_column, the largest
    // std::size_t.
    if (number > (no_column - digit) / 10) return no_column;
    number = number * 10 + digit;
  }
  // Arguments count from 1, so "3" gives index 2.
  return number == 0 ? no_column : number - 1;
}

}  // namespace wordpick
