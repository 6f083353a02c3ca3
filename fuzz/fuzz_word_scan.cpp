// The word scan against a plain model: split_string and both programs' GetNumWords, on random
// bytes and random delimiter sets, the empty set included; and the block classifiers against
// the plain ones.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "classifiers.h"
#include "mystrings.h"
#include "word_rule.h"
#include "wordtally.h"

namespace {

std::vector<std::string> model_split(const std::string& text, const std::string& delims) {
  bool is_delim[256] = {};
  for (char c : delims) is_delim[static_cast<unsigned char>(c)] = true;
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (is_delim[static_cast<unsigned char>(c)]) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t set_size = std::min<std::size_t>(data[0] % 6, size - 1);
  const std::string delims(reinterpret_cast<const char*>(data + 1), set_size);
  const std::string text(reinterpret_cast<const char*>(data + 1 + set_size), size - 1 - set_size);

  const auto expected = model_split(text, delims);
  std::vector<std::string> words{"left", "over"};
  split_string(text, delims, words);
  if (words != expected) std::abort();

  std::vector<std::string> appended{"x"};
  if (GetNumWords(text, appended, delims) != static_cast<int>(expected.size() + 1)) std::abort();

  // The counter takes its set as a C string, which ends at the first NUL.
  const std::string c_delims = delims.substr(0, delims.find('\0'));
  if (GetNumWords(text, c_delims.c_str()) != static_cast<int>(model_split(text, c_delims).size()))
    std::abort();

  // Every classifier against the plain one, on each block of the padded text.
  static const auto all = classifiers();
  std::string padded = text + std::string(word_rule::block_size, 'x');
  for (std::size_t pos = 0; pos < text.size(); pos += 13) {
    const char* block = padded.data() + pos;
    for (const auto& c : all) {
      if (c.newline_mask(block) != word_rule::Plain::newline_mask(block)) std::abort();
      if (c.word_mask(block) != word_rule::Plain::word_mask(block)) std::abort();
    }
  }

  std::vector<std::string> standard;
  split_string(text, word_rule::delimiters, standard);
  if (GetNumWords(text, word_rule::delimiters) != static_cast<int>(standard.size())) std::abort();
  return 0;
}
