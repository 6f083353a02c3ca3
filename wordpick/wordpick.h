// The column printer's argument handling.
#pragma once

#include <cstddef>

// True when `s` is zero or more white-space bytes followed by zero or more decimal digits.
bool Is_An_Integer(const char* s);

namespace wordpick {

// The zero-based column an argument that passed Is_An_Integer names, converted as atoi would,
// except that a number too large for any line saturates to no_column instead of overflowing.
std::size_t column_index(const char* s);

}  // namespace wordpick
