/*
 * Holds the streaming word counter to GetNumWords on a text's first line and to the number of
 * words split_string yields, on each engine that wordtally_engines() returns. A Tally starts
 * zeroed and goes through count_chunk with one piece after another, carrying the count and the end
 * of the line across the edges. GetNumWords is itself checked on literal cases, since the random
 * tests use it as a reference.
 */
#include "wordtally.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "count_engine.h"
#include "engines_under_test.h"
#include "mystrings.h"
#include "random_text.h"
#include "word_rule.h"

using namespace std::string_literals;

namespace {

TEST(WordtallyGetNumWords, CountsWordsByTheDelimiterSet) {
  struct Case {
    std::string line;
    const char* delims;
    int count;
  };
  // Only bytes in delims separate, so form feed and NUL are parts of words, and an empty set
  // leaves "a b" as one word. The s suffix keeps the NUL, which a plain literal would turn into an
  // empty line.
  const Case cases[] = {
      {"", " \t\r", 0},      {"a b c", " \t\r", 3}, {"  a\t\tb\r", " \t\r", 2},
      {"a,b;c", " \t\r", 1}, {"a\fb", " \t\r", 1},  {"\0"s, " \t\r", 1},
      {"\r", " \t\r", 0},    {"a b", "", 1},        {"a-b", "-", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(GetNumWords(c.line, c.delims), c.count) << c.line;
}

// Feeds `text` to a streaming counter in random-sized chunks, as reads would deliver it.
wordtally::Tally count_in_chunks(const std::string& text, const wordtally::Engine& engine,
                                 std::mt19937& rng) {
  wordtally::Tally tally{0, false, false, 0};
  std::uniform_int_distribution<std::size_t> chunk(1, 200);
  // Feeding stops after the chunk that ends the line; empty text returns the initial tally.
  for (std::size_t pos = 0; pos < text.size() && !tally.line_ended;) {
    const std::size_t size = std::min(chunk(rng), text.size() - pos);
    const std::string piece = text.substr(pos, size);  // exactly the chunk: no bytes to read past
    engine.count_chunk(tally, piece.data(), piece.size());
    pos += size;
  }
  return tally;
}

TEST(StreamingCount, ChunkedCountsMatchTheOneShotCount) {
  std::mt19937 rng(11);
  const auto engines_here = wordtally_engines();
  for (int round = 0; round < 5000; ++round) {
    const std::string text = random_text(rng, 500, round % 2 == 0);
    const auto newline = text.find('\n');
    // Without a newline, find returns npos and substr takes the whole text.
    const std::string first_line = text.substr(0, newline);
    for (const auto& engine : engines_here) {
      const auto tally = count_in_chunks(text, engine, rng);
      ASSERT_EQ(tally.words, static_cast<std::uint64_t>(GetNumWords(first_line, word_rule::delimiters)))
          << engines::name(engine.id) << ", round " << round;
      ASSERT_EQ(tally.line_ended, newline != std::string::npos) << engines::name(engine.id);
    }
  }
}

// For any line, the counter's number is the number of columns the printer can select.
TEST(StreamingCount, AgreesWithThePrintersSplit) {
  std::mt19937 rng(5);
  const auto engines_here = wordtally_engines();
  std::vector<std::string> words;
  for (int round = 0; round < 20000; ++round) {
    const std::string line = random_text(rng, 300, false);
    split_string(line, word_rule::delimiters, words);
    for (const auto& engine : engines_here) {
      wordtally::Tally tally{0, false, false, 0};
      engine.count_chunk(tally, line.data(), line.size());
      ASSERT_EQ(tally.words, words.size()) << engines::name(engine.id);
    }
    ASSERT_EQ(GetNumWords(line, word_rule::delimiters), static_cast<int>(words.size()));
  }
}

TEST(StreamingCount, DoesNotOverflowPastTwoToThe31Words) {
  std::string chunk;
  while (chunk.size() < 128 * 1024) chunk += "a ";
  // A chunk of 131072 bytes holds 65536 words, so 32768 chunks reach 2^31 exactly and the added
  // one passes it. Each chunk ends in a space, so no word joins the next chunk's first.
  const std::uint64_t chunks = (std::uint64_t{1} << 31) / (chunk.size() / 2) + 1;
  wordtally::Tally tally{0, false, false, 0};
  const auto count = wordtally::fastest_engine().count_chunk;
  for (std::uint64_t i = 0; i < chunks; ++i) count(tally, chunk.data(), chunk.size());
  EXPECT_EQ(tally.words, chunks * (chunk.size() / 2));
  EXPECT_GT(tally.words, std::uint64_t{1} << 31);
}

}  // namespace
