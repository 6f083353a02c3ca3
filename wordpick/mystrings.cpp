// The string helpers: the word scan of split_string and GetNumWords, and InString.
#include "mystrings.h"

#include <climits>

namespace {

// The word scan itself. Each search restarts one past the delimiter that ended the last word:
// that delimiter has been seen already, and a run of them still yields no empty word.
void append_words(const std::string& s, const std::string& delims, std::vector<std::string>& words) {
  std::string::size_type pos = 0;
  for (;;) {
    const auto start = s.find_first_not_of(delims, pos);
    if (start == std::string::npos) return;
    auto end = s.find_first_of(delims, start);
    if (end == std::string::npos) end = s.size();
    words.emplace_back(s, start, end - start);
    pos = end + 1;
  }
}

}  // namespace

void split_string(const std::string& s, const std::string& delims, std::vector<std::string>& words) {
  words.clear();
  append_words(s, delims, words);
}

int GetNumWords(const std::string& s, std::vector<std::string>& words, const std::string& delims) {
  append_words(s, delims, words);
  return words.size() > INT_MAX ? INT_MAX : static_cast<int>(words.size());
}

bool InString(const char* s, const char* chars) { return InString(std::string(s), std::string(chars)); }

bool InString(const std::string& s, const std::string& chars) {
  return !chars.empty() && s.find_first_of(chars) != std::string::npos;
}
