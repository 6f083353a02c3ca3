// The column counter's plain count of one line. The program counts with its engines (tally.h) and
// does not call this: it is the reference those engines are tested against, inline here so that
// the tests and fuzzers call the very function the program's source defines.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

// The number of words in `s`, with the bytes of `delims` as separators.
inline int GetNumWords(const std::string& s, const char* delims) {
  const std::string set(delims);
  std::uint64_t count = 0;
  std::string::size_type pos = 0;
  for (;;) {
    const auto start = s.find_first_not_of(set, pos);
    if (start == std::string::npos) break;
    const auto end = s.find_first_of(set, start);
    ++count;
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}
