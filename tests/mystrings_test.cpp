#include "mystrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;
using Words = std::vector<std::string>;

namespace {

struct SplitCase {
  std::string text;
  std::string delims;
  Words words;
};

const SplitCase split_cases[] = {
    {"", " \t\r", {}},
    {" \t\r ", " \t\r", {}},
    {"  alpha\t\tbeta\r", " \t\r", {"alpha", "beta"}},
    {"a,b c", " \t\r", {"a,b", "c"}},
    {"a\vb\fc", " \t\r", {"a\vb\fc"}},  // vertical tab and form feed are word bytes
    {"a b", "", {"a b"}},               // no delimiters: the whole string is one word
    {"", "", {}},
    {"a\0b c"s, " \t\r", {"a\0b"s, "c"}},  // NUL is an ordinary byte
    {"\xff\x80 \xfe", " \t\r", {"\xff\x80", "\xfe"}},
    {"x", " ", {"x"}},
    {"x ", " ", {"x"}},
    {" x", " ", {"x"}},
    {"a  b", "  ", {"a", "b"}},        // a repeated delimiter is the same delimiter
    {"a-b_c", "_-", {"a", "b", "c"}},  // the caller's set, in any order
    {"a\0b"s, "\0"s, {"a", "b"}},      // the string form of the set may hold NUL
    {"alpha  beta\tgamma\r", " \t\r", {"alpha", "beta", "gamma"}},
};

TEST(SplitString, SplitsByTheDelimiterSet) {
  for (const auto& c : split_cases) {
    Words words;
    split_string(c.text, c.delims, words);
    EXPECT_EQ(words, c.words) << "text: \"" << c.text << "\" delims: \"" << c.delims << "\"";
  }
}

TEST(SplitString, ReplacesWhatTheListHeld) {
  Words words{"old", "older", "oldest"};
  split_string("new words", " ", words);
  EXPECT_EQ(words, (Words{"new", "words"}));
  split_string("   ", " ", words);
  EXPECT_TRUE(words.empty());
}

TEST(GetNumWords, AppendsAndReturnsTheListSize) {
  Words words{"a", "b"};
  EXPECT_EQ(GetNumWords("x y", words, " \t\r"), 4);
  EXPECT_EQ(words, (Words{"a", "b", "x", "y"}));

  for (const auto& c : split_cases) {
    Words fresh;
    EXPECT_EQ(GetNumWords(c.text, fresh, c.delims), static_cast<int>(c.words.size())) << c.text;
    EXPECT_EQ(fresh, c.words);
  }
}

TEST(InString, FindsAnyByteOfTheSet) {
  struct Case {
    std::string s, chars;
    bool text_form, string_form;
  };
  const Case cases[] = {
      {"abc", "xc", true, true},     {"abc", "xyz", false, false},
      {"abc", "", false, false},     {"", "a", false, false},
      {"", "", false, false},        {"ab\0c"s, "c", false, true},  // the text form stops at the NUL in `s`
      {"abc", "x\0c"s, false, true},                                // ... and at the NUL in `chars`
      {"a\0b"s, "\0"s, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InString(c.s.c_str(), c.chars.c_str()), c.text_form) << c.s << " / " << c.chars;
    EXPECT_EQ(InString(c.s, c.chars), c.string_form) << c.s << " / " << c.chars;
  }
}

}  // namespace
