// The printer as its plain definition has it: each line up to the first empty one is split with
// split_string and the programs' delimiter set, and the chosen words are written in order. The
// unit tests and the fuzzer hold the real line loop equal to it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "mystrings.h"
#include "word_rule.h"

// `columns` holds zero-based word indices; `consumed`, when given, is set to how far the printer
// reads: just past the empty line that ends the run, or to the end of the input.
inline std::string pick_model(const std::string& input, const std::vector<std::size_t>& columns,
                              std::size_t* consumed = nullptr) {
  std::string output;
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < input.size()) {
    auto end = input.find('\n', pos);
    if (end == std::string::npos) end = input.size();
    const std::size_t begin = pos;
    pos = end + 1;
    if (end == begin) break;
    split_string(input.substr(begin, end - begin), word_rule::delimiters, words);
    for (std::size_t column : columns) {
      if (column < words.size()) output += words[column] + ' ';
    }
    output += '\n';
  }
  if (consumed != nullptr) *consumed = std::min(pos, input.size());
  return output;
}
