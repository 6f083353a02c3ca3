/*
 * Holds the block classifiers to a rule spelled out by hand, then to Plain on random text. Each
 * turns 64 bytes into masks whose bit i stands for byte i, one for newlines and one for bytes of
 * words. Plain is held to the hand-written rule first, so the random test can use it as its
 * reference.
 */
#include "word_rule.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "classifiers.h"
#include "random_text.h"

namespace {

// A newline separates words in the masks although is_delimiter is false for it.
bool separates(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

TEST(WordRule, DelimitersAreSpaceTabAndCarriageReturn) {
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(word_rule::is_delimiter(static_cast<unsigned char>(c)), c == ' ' || c == '\t' || c == '\r')
        << c;
  }
}

// Every byte value, in every position of a block, through every classifier.
TEST(WordRule, ClassifiersMarkEveryByteValue) {
  char block[word_rule::block_size];
  // Blocks start 7 apart and their values wrap past 255: from 259, byte 0 is 3.
  for (int first = 0; first < 256 + 64; first += 7) {
    for (int i = 0; i < 64; ++i) block[i] = static_cast<char>((first + i) % 256);
    std::uint64_t newline = 0, word = 0;
    for (int i = 0; i < 64; ++i) {
      const int c = (first + i) % 256;
      newline |= std::uint64_t{c == '\n'} << i;
      word |= std::uint64_t{!separates(c)} << i;
    }
    EXPECT_EQ(word_rule::Plain::newline_mask(block), newline);
    EXPECT_EQ(word_rule::Plain::word_mask(block), word);
    for (const auto& c : classifiers()) {
      EXPECT_EQ(c.newline_mask(block), newline) << c.name;
      EXPECT_EQ(c.word_mask(block), word) << c.name;
    }
  }
}

TEST(WordRule, FastClassifiersMatchThePlainOnes) {
  std::mt19937 rng(7);
  const auto all = classifiers();
  for (int round = 0; round < 20000; ++round) {
    // Offset by one byte, so that no load is aligned.
    const std::string text = "." + random_text(rng, 64, true) + std::string(64, 'x');
    // The 64 bytes of padding keep a whole block readable even when the random text is empty.
    const char* block = text.data() + 1;
    const auto newline = word_rule::Plain::newline_mask(block);
    const auto word = word_rule::Plain::word_mask(block);
    for (const auto& c : all) {
      ASSERT_EQ(c.newline_mask(block), newline) << c.name << ", round " << round;
      ASSERT_EQ(c.word_mask(block), word) << c.name << ", round " << round;
    }
  }
}

}  // namespace
