// The column counter's streaming count of the first line, fed chunks as reads deliver them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wordtally {

// The running count of the first line, fed one chunk at a time; a word that straddles two
// chunks is counted once.
struct Tally {
  std::uint64_t words;
  bool in_word;      // the last byte seen was a word byte
  bool line_ended;   // the first newline has been seen; nothing after it counts
  std::size_t used;  // bytes of the last chunk up to and including that newline
};

struct Engine;

// Counts the words of the first line of `in` in constant memory, however long the line, and
// leaves a seekable `in` just past its newline. A read error ends the program.
std::uint64_t count_first_line(int in, const Engine& engine);

}  // namespace wordtally
