#include "word_rule.h"

#include <gtest/gtest.h>

#include <random>

#include "random_text.h"

namespace {

TEST(WordRule, DelimitersAreSpaceTabAndCarriageReturn) {
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(word_rule::is_delimiter(static_cast<unsigned char>(c)), c == ' ' || c == '\t' || c == '\r')
        << c;
  }
}

TEST(WordRule, ScalarClassifierMarksEveryByteValue) {
  char block[word_rule::block_size];
  for (int first = 0; first < 256; first += 64) {
    for (int i = 0; i < 64; ++i) block[i] = static_cast<char>(first + i);
    const auto masks = word_rule::classify_scalar(block);
    for (int i = 0; i < 64; ++i) {
      const int c = first + i;
      EXPECT_EQ((masks.newline >> i) & 1, c == '\n' ? 1u : 0u) << c;
      EXPECT_EQ((masks.word >> i) & 1, c == '\n' || c == ' ' || c == '\t' || c == '\r' ? 0u : 1u) << c;
    }
  }
}

#if defined(__x86_64__)
TEST(WordRule, VectorClassifiersMatchTheScalarOne) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = random_text(rng, 64, true) + std::string(64, 'x');
    const auto expected = word_rule::classify_scalar(text.data());
    const auto sse2 = word_rule::classify_sse2(text.data());
    EXPECT_EQ(sse2.newline, expected.newline);
    EXPECT_EQ(sse2.word, expected.word);
    if (word_rule::cpu_has_avx2()) {
      const auto avx2 = word_rule::classify_avx2(text.data());
      EXPECT_EQ(avx2.newline, expected.newline);
      EXPECT_EQ(avx2.word, expected.word);
    }
  }
}
#endif

}  // namespace
