#include "wordpick.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engines_under_test.h"
#include "pick.h"
#include "pick_model.h"
#include "random_text.h"

using namespace std::string_literals;
using wordpick::no_column;
using enum wordpick::StrategyId;

namespace {

TEST(IsAnInteger, AcceptsLeadingBlanksThenDigits) {
  struct Case {
    const char* arg;
    bool accepted;
  };
  const Case cases[] = {
      {"1", true},
      {"007", true},
      {"0", true},
      {"", true},
      {"   ", true},
      {" 2", true},
      {"\t3", true},
      {"\v\f\r\n 5", true},
      {"123456789012345678901234567890", true},
      {"2 ", false},
      {"2\n", false},
      {"-1", false},
      {"+1", false},
      {"1.5", false},
      {"x", false},
      {"1x", false},
      {"\xa0"
       "1",
       false},  // 0xA0 is no blank in the C locale
      {"\xb2", false},
      {"1 2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Is_An_Integer(c.arg), c.accepted) << '"' << c.arg << '"';
}

TEST(ColumnIndex, ConvertsLikeAtoiAndSaturates) {
  // The largest column is size_t's largest value, whatever its width on this machine.
  const std::string largest = std::to_string(no_column);
  std::string past_largest = std::to_string(no_column / 10 + 1);
  past_largest += '0';
  struct Case {
    const char* arg;
    std::size_t index;
  };
  const Case cases[] = {
      {"1", 0},
      {"3", 2},
      {"007", 6},
      {" \t12", 11},
      {"0", no_column},
      {"", no_column},
      {"  ", no_column},
      {"2147483648", 2147483647},  // past the 32-bit signed range, still exact
      {largest.c_str(), no_column - 1},
      {past_largest.c_str(), no_column},
      {"999999999999999999999999999999", no_column},
  };
  for (const auto& c : cases) EXPECT_EQ(wordpick::column_index(c.arg), c.index) << '"' << c.arg << '"';
}

TEST(MakeSelection, MapsEachColumnToItsDistinctWantedWord) {
  const auto selection = wordpick::make_selection({2, 0, no_column, 2, 7});
  EXPECT_EQ(selection.wanted, (std::vector<std::size_t>{0, 2, 7}));
  EXPECT_EQ(selection.slot, (std::vector<std::size_t>{1, 0, no_column, 1, 2}));
}

// Runs the line loop over `input` in memory files; returns the output and where the input was left.
struct Picked {
  std::string output;
  off_t input_offset;
};

std::string read_all(int fd) {
  std::string text;
  lseek(fd, 0, SEEK_SET);
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  return text;
}

Picked pick(const std::string& input, std::vector<std::size_t> columns, const wordpick::RunEngines& engines,
            wordpick::BufferSizes sizes, wordpick::StrategyChoice& choice,
            int out = memfd_create("output", 0)) {
  const int in = memfd_create("input", 0);
  EXPECT_EQ(write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  lseek(in, 0, SEEK_SET);
  EXPECT_EQ(wordpick::pick_columns(in, out, wordpick::make_selection(columns), engines, sizes, choice), 0);
  Picked picked{read_all(out), lseek(in, 0, SEEK_CUR)};
  close(in);
  close(out);
  return picked;
}

Picked pick(const std::string& input, std::vector<std::size_t> columns, const wordpick::Engine& engine,
            wordpick::BufferSizes sizes, wordpick::StrategyChoice& choice) {
  return pick(input, std::move(columns), {&engine, nullptr}, sizes, choice);
}

Picked pick(const std::string& input, std::vector<std::size_t> columns, const wordpick::Engine& engine,
            wordpick::BufferSizes sizes = {}) {
  wordpick::StrategyChoice choice;
  return pick(input, std::move(columns), engine, sizes, choice);
}

const std::vector<wordpick::Engine> engines_here = wordpick_engines();

// Every engine writes what the model does, with full-sized buffers and with `tiny` ones, which
// make every read end mid-line and every few words fill the output; with the strategy `held`,
// where it takes the columns, or as the program chooses.
::testing::AssertionResult every_engine_matches_the_model(const std::string& input,
                                                          const std::vector<std::size_t>& columns,
                                                          wordpick::BufferSizes tiny,
                                                          std::optional<wordpick::StrategyId> held = {}) {
  const std::string expected = pick_model(input, columns);
  for (const auto& engine : engines_here) {
    wordpick::StrategyChoice choice(held), tiny_choice(held);
    if (pick(input, columns, engine, {}, choice).output != expected) {
      return ::testing::AssertionFailure() << engines::name(engine.id);
    }
    if (pick(input, columns, engine, tiny, tiny_choice).output != expected) {
      return ::testing::AssertionFailure() << engines::name(engine.id) << ", tiny buffers";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(PickColumns, MatchesTheSplitStringModelOnGeneratedText) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<std::size_t> column_count(0, 5), column(0, 12);
  for (int round = 0; round < 3000; ++round) {
    // Blank lines of spaces are common; truly empty lines would end most runs early.
    std::string input = random_text(rng, 600, true);
    std::vector<std::size_t> columns(column_count(rng));
    for (auto& c : columns) c = column(rng) == 12 ? no_column : column(rng);
    const wordpick::BufferSizes tiny{64 * (1 + column(rng) % 3), 1 + column(rng) * 5};
    ASSERT_TRUE(every_engine_matches_the_model(input, columns, tiny)) << "round " << round;
  }
}

// Many columns are written by the runs of arguments whose words lie in order: ascending,
// descending, repeated, mixed, and with columns that select nothing; and where each is named once
// in the line's order, as they are found, with gaps and columns that select nothing among them.
TEST(PickColumns, ManyColumnsInAnyOrder) {
  std::mt19937 rng(9);
  std::uniform_int_distribution<std::size_t> count(5, 60), column(0, 30), order(0, 5);
  for (int round = 0; round < 400; ++round) {
    std::vector<std::size_t> columns(count(rng));
    for (std::size_t i = 0; i < columns.size(); ++i) columns[i] = i;
    switch (order(rng)) {
      case 0:
        std::reverse(columns.begin(), columns.end());
        break;
      case 1:
        std::shuffle(columns.begin(), columns.end(), rng);
        break;
      case 2:
        for (auto& c : columns) c = column(rng) % 3;  // few words, named many times
        break;
      case 3:
        for (auto& c : columns) c = column(rng) == 0 ? no_column : column(rng);
        break;
      case 4:
        for (std::size_t i = 0, next = 0; i < columns.size(); ++i) {
          columns[i] = column(rng) < 3 ? no_column : (next += 1 + column(rng) % 4);
        }
        break;
      default:
        break;
    }
    const std::string input = random_text(rng, 3000, true);
    const wordpick::BufferSizes tiny{64 * (1 + column(rng) % 3), 1 + column(rng) * 5};
    ASSERT_TRUE(every_engine_matches_the_model(input, columns, tiny)) << "round " << round;
  }
}

TEST(MakeSelection, MostRepeatsBoundsTheOutputOfALine) {
  EXPECT_EQ(wordpick::most_repeats(wordpick::make_selection({})), 0u);
  EXPECT_EQ(wordpick::most_repeats(wordpick::make_selection({no_column, no_column})), 0u);
  EXPECT_EQ(wordpick::most_repeats(wordpick::make_selection({2, 0, 1})), 1u);
  EXPECT_EQ(wordpick::most_repeats(wordpick::make_selection({0, 5, 0, 5, 0, no_column})), 3u);
}

// One of the first columns settled a block of 64 bytes at a time (held to column_by_blocks): line
// ends, word ends, words of 64 bytes and more, lines that lack the column, and an empty line land
// at every place in a block and across its edge, and two empty lines share a block.
TEST(PickColumns, OneColumnAtEveryPlaceInABlock) {
  std::string tail;
  for (int line = 0; line < 40; ++line) tail += line % 3 == 0 ? "a\n" : "b c\n";
  tail += "a b c d e\n \t\r\n" + std::string(70, 'w') + " v\nu " + std::string(130, 'l') +
          "\nx\r\ns  t\n\ny z\n\nq\n";
  for (std::size_t shift = 0; shift < 2 * 64 + 2; ++shift) {
    for (const std::string& head : {std::string(shift, 'p') + "\n", std::string(shift, ' ') + "q r\n"}) {
      for (std::size_t column = 0; column < 5; ++column) {
        ASSERT_TRUE(every_engine_matches_the_model(head + tail, {column}, {64, 7}, column_by_blocks))
            << "shift " << shift << ", column " << column;
      }
    }
  }
}

// Where the columns are named once each in the line's order, engines that compress bytes write a
// block at a time by compaction (held to it): kept words that end at a blank, a carriage return, the
// newline or the block's edge, kept words that go on into the next block, and lines that lack
// some of the columns land at every place in a block, with the columns of such lists that
// compaction takes, the most it takes and one past them; and with buffers so small that every
// read ends mid-line, and so small that the output's room stops it every few lines.
TEST(PickColumns, ColumnsInLineOrderAtEveryPlaceInABlock) {
  std::string tail;
  for (int line = 0; line < 40; ++line)
    tail += line % 3 == 0 ? "a\n" : line % 3 == 1 ? "b c\r\n" : "d\te f g h\n";
  tail += "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18\n" + std::string(70, 'w') + " v\nu " +
          std::string(130, 'l') + "\nx\r\ns  t\n \t\r\n  a  b  c  \ny z\n\nq\n";
  const std::vector<std::vector<std::size_t>> lists = {
      {}, {no_column}, {0, 1}, {0, 2}, {no_column, 1, 3}, {1, 2, 4}, {8}, {9}, {0, 1, 2, 3, 4, 5, 6, 7, 8}};
  for (std::size_t shift = 0; shift < 2 * 64 + 2; ++shift) {
    for (const std::string& head : {std::string(shift, 'p') + "\n", std::string(shift, ' ') + "q r\n"}) {
      for (const auto& columns : lists) {
        for (const wordpick::BufferSizes small :
             {wordpick::BufferSizes{64, 7}, wordpick::BufferSizes{256, 150}}) {
          ASSERT_TRUE(every_engine_matches_the_model(head + tail, columns, small, compacted))
              << "shift " << shift << ", " << columns.size() << " columns, " << small.input << "-byte input";
        }
      }
    }
  }
}

// A line of 300 words of one to three letters: more than the numbering counts, over many blocks.
std::string three_hundred_words() {
  std::string line;
  for (std::size_t word = 0; word < 300; ++word)
    line += std::string(1 + word % 3, static_cast<char>('a' + word % 26)) + ' ';
  return line + '\n';
}

// Every engine writes what the model does for each of `lists` on `tail`, after a first line of
// `shift` bytes and then `first_line_end`, for each shift over a block: with full-sized buffers,
// with an input of four blocks, and with one of two blocks and an output of a few bytes; held to
// `held` where it takes the columns.
::testing::AssertionResult every_shift_matches_the_model(const std::string& first_line_end,
                                                         const std::string& tail,
                                                         const std::vector<std::vector<std::size_t>>& lists,
                                                         wordpick::StrategyId held) {
  for (std::size_t shift = 0; shift < 64 + 2; ++shift) {
    const std::string input = std::string(shift, 'p') + first_line_end + tail;
    for (const auto& columns : lists) {
      for (const wordpick::BufferSizes sizes :
           {wordpick::BufferSizes{}, wordpick::BufferSizes{256, 150}, wordpick::BufferSizes{128, 7}}) {
        auto matches = every_engine_matches_the_model(input, columns, sizes, held);
        if (!matches) {
          return matches << ", shift " << shift << ", " << columns.size() << " columns, " << sizes.input
                         << "-byte input";
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Engines that rank bytes in a register number every start of a block within its line at once
// (held to ranked), on blocks full of starts: lines of one-letter
// words with up to 64 starts and newlines to a block, lines that go on over many blocks with more
// words than the numbering counts, kept words across a block's edge, an empty line in mid-block,
// and buffers so small that a batch is a few lines.
TEST(PickColumns, RankedColumnsInBlocksFullOfWords) {
  std::string tail;
  for (int line = 0; line < 240; ++line) {
    tail += line == 50      ? three_hundred_words()
            : line == 90    ? std::string(70, 'w') + " v\n"
            : line % 4 == 0 ? "a b c d e f g h i j k l m\n"
            : line % 4 == 1 ? "x\n"
            : line % 4 == 2 ? "1 2 3 4 5 6 7 8 9 10 11\r\n"
                            : "p\tq\rr s t u v w x y z\n";
  }
  tail += "a\nb\nc d\n\nafter the empty line\n";
  const std::vector<std::vector<std::size_t>> lists = {
      {9},
      {0, 9},
      {2, 10, 11},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
      {9, 62, 63},
      {4, 63, 64, 65, 299},
      {no_column, 3, 12}};
  EXPECT_TRUE(every_shift_matches_the_model(" q\n", tail, lists, ranked));
}

// Lines of `shortest` to `longest` bytes of words of one to six bytes between runs of blanks, tabs
// and carriage returns, with now and then a word of 70 bytes, a line of 300 words or a line of
// blanks; then an empty line, and a line after it that must not be written.
std::string lines_between(std::mt19937& rng, std::size_t shortest, std::size_t longest, std::size_t size) {
  std::uniform_int_distribution<std::size_t> length(shortest, longest), word(1, 6), gap(0, 9), rare(0, 59);
  std::string text;
  while (text.size() < size) {
    const std::size_t odd = rare(rng);
    std::string line = odd == 0 ? three_hundred_words() : odd == 1 ? " \t \r\n" : "";
    for (const std::size_t end = length(rng); line.size() + 1 < end;) {
      line +=
          odd == 2 ? std::string(70, 'w') : std::string(word(rng), static_cast<char>('a' + text.size() % 26));
      const std::size_t g = gap(rng);
      line += g < 6 ? " " : g == 6 ? "  " : g == 7 ? "\t" : "\r ";
    }
    text += line.back() == '\n' ? line : line + '\n';
  }
  return text + "\nafter the empty line\n";
}

// Every strategy, held by name where it takes the columns, on every engine, against the model: a
// table of column lists of every shape the strategies tell apart, on text of every line length
// the choice tells apart and on text that mixes them, with buffers of the usual size, so small
// that a batch is a few lines, and so small that reads end mid-line. No text is shaped for a
// choice: each strategy that takes a list writes all of its batches. Then the same with the
// strategy changing from batch to batch.
TEST(PickColumns, EveryStrategyHeldByNameMatchesTheModel) {
  std::vector<std::size_t> first_twenty(20), first_sixty_four(64), first_twelve(12);
  for (std::size_t column = 0; column < 64; ++column) {
    first_sixty_four[column] = column;
    if (column < 20) first_twenty[column] = column;
    if (column < 12) first_twelve[column] = column;
  }
  const std::vector<std::vector<std::size_t>> lists = {{},
                                                       {no_column},
                                                       {0},
                                                       {1},
                                                       {3},
                                                       {5},
                                                       {0, 2},
                                                       {2, 0},
                                                       {0, 0},
                                                       {1, 4, 8},
                                                       {8},
                                                       {9},
                                                       {0, 9},
                                                       {2, 10, 11},
                                                       {9, 62, 63},
                                                       {4, 63, 64, 65, 299},
                                                       {no_column, 3, 12},
                                                       {4, 3, 2, 1, 0},
                                                       {1, 0, 2, 0, 0},
                                                       first_twelve,
                                                       first_twenty,
                                                       first_sixty_four,
                                                       {0, 1, 2, 3, 4, 5, 6, 7, 8}};
  std::mt19937 rng(33);
  struct Text {
    const char* name;
    std::string bytes;
  };
  const Text texts[] = {
      {"short lines", lines_between(rng, 2, 30, 3000)},
      {"lines up to a block", lines_between(rng, 32, 64, 3000)},
      {"lines of one to two blocks", lines_between(rng, 64, 128, 4000)},
      {"long lines", lines_between(rng, 129, 700, 6000)},
      {"mixed lines", lines_between(rng, 2, 200, 4000)},
  };
  const wordpick::BufferSizes sizes[] = {{}, {256, 150}, {128, 7}};
  for (std::size_t e = 0; e < engines_here.size(); ++e) {
    const wordpick::Engine& engine = engines_here[e];
    // The strategies that wrote a batch, which must be all those the engine's instructions run.
    wordpick::StrategySet wrote = 0;
    for (const Text& text : texts) {
      for (const auto& columns : lists) {
        const std::string expected = pick_model(text.bytes, columns);
        // And choices so restless that they try another strategy every batch: on all the lines
        // that have arrived, or on slices of a few lines; with this engine's strategies and the
        // next engine's, as a run has them, batch by batch.
        const wordpick::RunEngines run{&engine, e + 1 < engines_here.size() ? &engines_here[e + 1] : nullptr};
        for (const wordpick::BufferSizes size : sizes) {
          for (const double near : {1e9, 0.0}) {
            wordpick::StrategyChoice restless(std::nullopt, {.warm_up = 0,
                                                             .smallest_timed = 0,
                                                             .near = near,
                                                             .first_check = 1,
                                                             .last_check = 1,
                                                             .far_every = 1,
                                                             .slice = 100});
            ASSERT_EQ(pick(text.bytes, columns, run, size, restless).output, expected)
                << engines::name(engine.id) << ", strategies changing, near " << near << ", " << text.name
                << ", " << columns.size() << " columns, " << size.input << "-byte input";
          }
        }
        for (std::size_t id = 0; id < wordpick::strategy_count; ++id) {
          const auto strategy = static_cast<wordpick::StrategyId>(id);
          for (const wordpick::BufferSizes size : sizes) {
            wordpick::StrategyChoice held(strategy);
            const std::string got = pick(text.bytes, columns, engine, size, held).output;
            if (held.batches({0, strategy}) == 0) continue;  // it takes no batch of these columns
            wrote |= wordpick::strategy_bit(strategy);
            ASSERT_EQ(got, expected) << engines::name(engine.id) << " held to "
                                     << wordpick::strategy_name(strategy) << ", " << text.name << ", "
                                     << columns.size() << " columns, " << size.input << "-byte input";
          }
        }
      }
    }
    for (std::size_t id = 0; id < wordpick::strategy_count; ++id) {
      const auto strategy = static_cast<wordpick::StrategyId>(id);
      EXPECT_EQ((wrote & wordpick::strategy_bit(strategy)) != 0,
                (engine.strategies & wordpick::strategy_bit(strategy)) != 0)
          << engines::name(engine.id) << " held to " << wordpick::strategy_name(strategy)
          << ": wrote a batch, or its engine runs it, but not both";
    }
  }
}

// A writer that blocks: an injected clock on which time passes only as the output grows, all of it
// inside write(2), as for a pipe whose reader is slow. The choice must measure just what it does
// when writing costs nothing: the same strategies, the same batches, the same costs.
int clock_output = -1;
std::uint64_t clock_reads = 0;
std::uint64_t ticks_per_byte_written = 0;
std::uint64_t writes_take_the_time() {
  struct stat status {};
  fstat(clock_output, &status);
  return ++clock_reads + ticks_per_byte_written * static_cast<std::uint64_t>(status.st_size);
}

TEST(StrategyChoice, LeavesOutTheTimeItsWritesWait) {
  std::mt19937 rng(39);
  const std::string text = lines_between(rng, 2, 30, std::size_t{4} << 20);
  const wordpick::RunEngines run{&engines_here[0], engines_here.size() > 1 ? &engines_here[1] : nullptr};
  const wordpick::StrategyChoice::Pace pace{.warm_up = 1, .first_check = 2};
  const auto measured = [&](std::uint64_t ticks_per_byte) {
    wordpick::StrategyChoice choice(std::nullopt, pace, writes_take_the_time);
    clock_output = memfd_create("output", 0);
    clock_reads = 0;
    ticks_per_byte_written = ticks_per_byte;
    EXPECT_EQ(pick(text, {2, 0}, run, {64 * 1024, 4096}, choice, clock_output).output,
              pick_model(text, {2, 0}));
    return choice;
  };
  const wordpick::StrategyChoice unblocked = measured(0), blocked = measured(1000000);
  std::size_t timed = 0;
  for (std::size_t engine = 0; engine < wordpick::engine_slots; ++engine) {
    for (std::size_t id = 0; id < wordpick::strategy_count; ++id) {
      const wordpick::Candidate candidate{engine, static_cast<wordpick::StrategyId>(id)};
      EXPECT_EQ(unblocked.batches(candidate), blocked.batches(candidate)) << engine << " " << id;
      EXPECT_EQ(unblocked.bytes(candidate), blocked.bytes(candidate)) << engine << " " << id;
      for (std::size_t length = 0; length < wordpick::line_length_count; ++length) {
        const auto kind = static_cast<wordpick::LineLength>(length);
        EXPECT_EQ(unblocked.cost(kind, candidate), blocked.cost(kind, candidate)) << engine << " " << id;
        timed += blocked.sample_count(kind, candidate);
      }
    }
  }
  EXPECT_GT(timed, 10u);
  for (std::size_t length = 0; length < wordpick::line_length_count; ++length) {
    const auto kind = static_cast<wordpick::LineLength>(length);
    EXPECT_EQ(unblocked.chosen(kind), blocked.chosen(kind));
  }
}

TEST(PickColumns, LongLinesAndLongWordsCrossTheBufferEdge) {
  std::mt19937 rng(3);
  for (std::size_t size : {std::size_t{256 * 1024 - 1}, std::size_t{256 * 1024}, std::size_t{700 * 1024}}) {
    std::string input = "first line\n" + std::string(size, 'w') + " x\r\n" + random_text(rng, 300000, true);
    const std::vector<std::size_t> columns{1, 0, 0, 5};
    for (const auto& engine : engines_here) {
      EXPECT_EQ(pick(input, columns, engine).output, pick_model(input, columns)) << engines::name(engine.id);
    }
  }
}

TEST(PickColumns, LeavesTheInputJustPastTheEmptyLine) {
  struct Case {
    std::string input;
    off_t offset;
  };
  const Case cases[] = {
      {"a b\n\nc d\n", 5}, {"\nrest\n", 1}, {"a\n", 2}, {"a", 1}, {"", 0}, {"a\r\n\r\n\nb\n", 6},
  };
  for (const auto& c : cases) {
    for (const auto& engine : engines_here) {
      EXPECT_EQ(pick(c.input, {0}, engine).input_offset, c.offset) << engines::name(engine.id);
    }
  }
}

}  // namespace

// A line of gigabytes can have more words than 32 bits count: the long-line counter carries on
// past 2^32 on every target, 32-bit ones included, from a state as a line of some 8 GiB leaves it.
TEST(LongLine, CountsWordsPastThirtyTwoBits) {
  constexpr std::uint64_t near = (std::uint64_t{1} << 32) - 5;  // the index of the piece's first word
  std::vector<std::size_t> columns{static_cast<std::size_t>(near + 3)};  // dddd
  std::string expected = "dddd ";
  if constexpr (sizeof(std::size_t) > 4) {
    columns.push_back(static_cast<std::size_t>(near + 6));  // g, word 2^32 + 1
    expected += "g ";
  }
  expected += '\n';
  const wordpick::Selection selection = wordpick::make_selection(columns);
  const std::string piece = "a bb ccc dddd eeeee ffffff g";
  std::string bytes = piece + std::string(128, '\0');  // the scans read whole blocks
  for (const auto& engine : engines_here) {
    wordpick::LongLine line = wordpick::long_line_for(selection);
    line.active = true;
    line.index = near;
    engine.feed_long_line(line, selection, bytes.data(), 0, piece.size());
    const int fd = memfd_create("output", 0);
    wordpick::Output out{fd, std::make_unique<char[]>(256), 256, 0};
    wordpick::put_long_line(line, selection, out);
    wordpick::flush(out);
    EXPECT_EQ(read_all(fd), expected) << engines::name(engine.id);
    close(fd);
  }
}

// Engines that compress bytes and run pdep in one step number every word start of a block within
// its line a line at a time (held to numbered), on lines of half a block to two blocks: kept
// words at every place in a block and across its edge, lines of many blocks among them, lines
// with more words than the numbering counts (a column past it must never be written by
// mistake), an empty line in mid-block, and buffers so small that the count of a line goes on
// from batch to batch.
TEST(PickColumns, NumberedColumnsAtEveryPlaceInABlock) {
  std::string tail;
  // Mostly lines of half a block to a block; one in twenty has 300 words.
  for (int line = 0; line < 80; ++line) {
    tail += line % 20 == 7  ? three_hundred_words()
            : line % 4 == 0 ? "1 2 3 4 5 6 7 8 9 10 11 12\n"
            : line % 4 == 1 ? "aa\tbb cc\r dd ee ff gg hh ii jj kk ll mm nn oo\r\n"
            : line % 4 == 2 ? "x y\n"
                            : "p q r s t u v w x y z a b c d e f g h i j k l m n o\n";
  }
  tail += std::string(130, 'w') + " v u t s r q\n\nafter the empty line\n";
  const std::vector<std::vector<std::size_t>> lists = {
      {1, 4, 8},
      {0, 4},
      {1, 10},
      {2, 5, 11, 40, 62, 63},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
      {4, 63, 64, 65, 299},
      {no_column, 3, 9}};
  EXPECT_TRUE(every_shift_matches_the_model(" q r s t u\n", tail, lists, numbered));
}

// The first columns of every line, as `$(seq 1 12)` names them: a block's starts are all kept
// while no line in it can have more words than the list, and numbered where one can (held to
// leading). Lines of
// exactly as many words as the list and of one more, lines of many blocks with more words than
// the numbering counts, an empty line in mid-block, and buffers of a few lines.
TEST(PickColumns, LeadingColumnsKeptWholeOrNumbered) {
  const auto first = [](std::size_t count) {
    std::vector<std::size_t> columns(count);
    for (std::size_t column = 0; column < count; ++column) columns[column] = column;
    return columns;
  };
  std::string tail;
  for (int line = 0; line < 80; ++line) {
    tail += line % 20 == 7  ? three_hundred_words()
            : line % 5 == 0 ? "1 2 3 4 5 6 7 8 9 10 11 12\n"
            : line % 5 == 1 ? "aa\tbb cc\r dd ee\r\n"
            : line % 5 == 2 ? "1 2 3 4 5 6 7 8 9 10 11 12 13\n"
            : line % 5 == 3 ? "a b c d e f g h i j k l m n o p q r s t\n"
                            : " p q r s t u v w x y z a b c d e f g h i j k\n";
  }
  tail += std::string(130, 'w') + " v u t s r q\n\nafter the empty line\n";
  EXPECT_TRUE(every_shift_matches_the_model(" q r s t u\n", tail,
                                            {first(5), first(8), first(12), first(20), first(64)}, leading));
}

// Columns in the line's order a block at a time by masks (held to masked), at any line length:
// lines of one byte to many blocks, words across a block's edge, kept words that run straight into
// their newline (a space the block lacks), one to several such lines in a block, columns past the
// 64 that numbering counts on lines of 300 words, lines lacking the columns, CRLF, an empty line in
// mid-block, and buffers of a few lines.
TEST(PickColumns, MaskedColumnsAtAnyLineLength) {
  std::string tail;
  for (int line = 0; line < 120; ++line) {
    tail += line % 30 == 11   ? three_hundred_words()
            : line % 30 == 12 ? three_hundred_words().substr(1, 500) + "\n"
            : line % 6 == 0   ? "a b\nc d\ne\n"
            : line % 6 == 1   ? std::string(70, 'w') + " v\tu\n"
            : line % 6 == 2 ? "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28\r\n"
            : line % 6 == 3 ? "  p q r s t u v w x y z a b c d e f g h i j k l m n o p q r s t u v w x y z\n"
            : line % 6 == 4 ? "x\n"
                            : "aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww xx yy\n";
  }
  tail += "a b\nc d\n\nafter the empty line\n";
  const std::vector<std::vector<std::size_t>> lists = {{0},
                                                       {1},
                                                       {0, 1},
                                                       {1, 2},
                                                       {2, 5},
                                                       {1, 4, 8},
                                                       {2, 10, 11, 27},
                                                       {9, 62, 63},
                                                       {4, 63, 64, 65, 299},
                                                       {0, 70, 71, 72, 150},
                                                       {no_column, 3, 12},
                                                       {}};
  EXPECT_TRUE(every_shift_matches_the_model(" q r s t u\n", tail, lists, masked));
}
