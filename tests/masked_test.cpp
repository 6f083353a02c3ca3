// The kept starts that masked finds a block at a time (kernels/masked.h), against a byte-wise model
// that numbers every word within its line: on random blocks of lines of every length, with the
// count of the line that goes on carried from block to block. The kernel is compiled here for no
// instruction set of its own, with pdep and pext a bit at a time, so the test runs on any processor;
// the engines' own pdep, and the ranking in a register, are held to the model by the strategy tests.
#define WORDTOOLS_ENGINE masked_model
#include "kernels/masked.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using wordpick::no_column;
namespace kernel = wordpick::masked_model;

// pdep and pext a bit at a time: all that the kept starts ask of an engine here.
struct BitByBit {
  static std::uint64_t extract(std::uint64_t x, std::uint64_t mask) {
    std::uint64_t packed = 0;
    for (std::size_t bit = 0, to = 0; bit < 64; ++bit) {
      if ((mask >> bit) & 1) packed |= ((x >> bit) & 1) << to++;
    }
    return packed;
  }
  static std::uint64_t deposit(std::uint64_t x, std::uint64_t mask) {
    std::uint64_t spread = 0;
    for (std::size_t bit = 0, from = 0; bit < 64; ++bit) {
      if ((mask >> bit) & 1) spread |= ((x >> from++) & 1) << bit;
    }
    return spread;
  }
};

// Lines of 0 to 400 bytes, of words of one to nine bytes or of one byte, between runs of blanks;
// now and then a line of many one-byte words, which reaches past the 64 columns numbering counts.
std::string random_lines(std::mt19937& rng, std::size_t size) {
  std::uniform_int_distribution<int> kind(0, 9), length(0, 400), word(1, 9), gap(1, 3), blank(0, 2);
  std::string text;
  while (text.size() < size) {
    const int shape = kind(rng);
    const std::size_t end = text.size() + static_cast<std::size_t>(shape == 0 ? 0 : length(rng));
    while (text.size() < end) {
      text += std::string(static_cast<std::size_t>(shape < 3 ? 1 : word(rng)), 'w');
      for (int g = shape < 3 ? 1 : gap(rng); g > 0; --g) text += " \t\r"[blank(rng)];
    }
    if (shape == 9 && !text.empty() && text.back() != '\n') text.pop_back();  // a word runs into the newline
    text += '\n';
  }
  return text.substr(0, size / 64 * 64);
}

// The model: bit i of block k is set where byte 64k + i starts a word whose number in its line,
// counting from 0, is one of `columns`.
std::vector<std::uint64_t> kept_by_bytes(const std::string& text, const std::vector<std::size_t>& columns) {
  std::vector<std::uint64_t> kept(text.size() / 64, 0);
  std::size_t number = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      number = 0;
      in_word = false;
    } else if (word_rule::is_delimiter(static_cast<unsigned char>(c))) {
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      if (std::find(columns.begin(), columns.end(), number) != columns.end())
        kept[i / 64] |= std::uint64_t{1} << (i % 64);
      ++number;
    }
  }
  return kept;
}

// What `Kept` finds block by block, fed the masks of each block as compaction's loop makes them.
template <class Kept>
std::vector<std::uint64_t> kept_by_blocks(const std::string& text, const std::vector<std::size_t>& columns) {
  const wordpick::Selection selection = wordpick::make_selection(columns);
  const wordpick::PlanStorage storage = wordpick::plan_storage(selection);
  const wordpick::ColumnPlan plan = wordpick::column_plan(storage, text.data(), selection);
  Kept kept_starts = kernel::kept_for<Kept>(plan);
  std::vector<std::uint64_t> kept;
  std::uint64_t word_carry = 0, line_begins = 1;
  for (std::size_t at = 0; at < text.size(); at += 64) {
    const std::uint64_t word = word_rule::Plain::word_mask(text.data() + at);
    const std::uint64_t line_ends = word_rule::Plain::newline_mask(text.data() + at);
    line_begins |= line_ends << 1;
    const std::uint64_t starts = bits::word_starts(word, word_carry);
    word_carry = word >> 63;
    kept.push_back(kept_starts(plan.compaction_kept, starts, line_ends, line_begins));
    line_begins = line_ends >> 63;
  }
  return kept;
}

TEST(MaskedKeptStarts, MatchAByteWiseModelOnRandomBlocks) {
  using kernel::KeptMasked;
  using kernel::Reach;
  const std::vector<std::vector<std::size_t>> near = {{0}, {1}, {0, 1}, {2}, {0, 5, 9}, {3, 30, 62, 63}, {}};
  const std::vector<std::vector<std::size_t>> far = {
      {64}, {0, 63, 64, 65}, {2, 70, 71, 127, 128, 300}, {100}};
  std::mt19937 rng(40);
  for (int round = 0; round < 60; ++round) {
    const std::string text = random_lines(rng, 64 * 200);
    for (const auto& columns : near) {
      const auto expected = kept_by_bytes(text, columns);
      EXPECT_EQ((kept_by_blocks<KeptMasked<BitByBit, Reach::numbered>>(text, columns)), expected)
          << "numbered, round " << round << ", " << columns.size() << " columns";
      EXPECT_EQ((kept_by_blocks<KeptMasked<BitByBit, Reach::past_numbered>>(text, columns)), expected)
          << "past numbered, round " << round << ", " << columns.size() << " columns";
      if (columns.empty() || columns.back() < kernel::masked_rounds) {
        EXPECT_EQ((kept_by_blocks<KeptMasked<BitByBit, Reach::rounds, kernel::masked_rounds>>(text, columns)),
                  expected)
            << "rounds, round " << round << ", " << columns.size() << " columns";
      }
    }
    for (const auto& columns : far) {
      EXPECT_EQ((kept_by_blocks<KeptMasked<BitByBit, Reach::past_numbered>>(text, columns)),
                kept_by_bytes(text, columns))
          << "past numbered, round " << round << ", columns to " << columns.back() + 1;
    }
  }
}

}  // namespace
