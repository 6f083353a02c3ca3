// The columns the arguments name, as the line loop needs them: the distinct words to find in each
// line, ascending, and the order to write them in.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

namespace wordpick {

// The index of a column that selects nothing: from the argument 0, an argument without digits,
// or a number larger than any line can have words.
inline constexpr std::size_t no_column = std::numeric_limits<std::size_t>::max();

struct Selection {
  std::vector<std::size_t> wanted;  // the distinct indices that can select, ascending
  std::vector<std::size_t> slot;    // for each column argument, in order: its place in `wanted`,
                                    // or no_column
};

// `columns` holds zero-based word indices in argument order.
Selection make_selection(const std::vector<std::size_t>& columns);

// The most times any column that can select is named: a line's output is at most that many
// times its length, and its newline.
std::size_t most_repeats(const Selection& selection);

// The zero-based column an argument that passed Is_An_Integer names, converted as atoi would,
// except that a number too large for any line saturates to no_column instead of overflowing.
std::size_t column_index(const char* s);

}  // namespace wordpick
