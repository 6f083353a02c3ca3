// The column counter's word count, exposed for its tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engines.h"

// The number of words in `s`, with the bytes of `delims` as separators. The plain scan: the
// streaming count in main is tested against it.
int GetNumWords(const std::string& s, const char* delims);

namespace wordtally {

// The running count of the first line, fed one chunk at a time; a word that straddles two
// chunks is counted once.
struct Tally {
  std::uint64_t words;
  bool in_word;      // the last byte seen was a word byte
  bool line_ended;   // the first newline has been seen; nothing after it counts
  std::size_t used;  // bytes of the last chunk up to and including that newline
};

// The counter of one instruction set (see engines.h); every one counts as the plain one does.
struct Engine {
  engines::Id id;
  void (*count_chunk)(Tally& tally, const char* chunk, std::size_t size);
};

// The engines this build has, fastest first, and the fastest this processor runs.
std::span<const Engine> all_engines();
const Engine& fastest_engine();

}  // namespace wordtally
