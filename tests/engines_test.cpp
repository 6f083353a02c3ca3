// The engine table against what the programs are built from, and which line strategy a batch of
// lines takes: the paths that print the right bytes either way, so that only these tests see a
// choice go wrong.
#include "engines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "classifiers.h"
#include "count_engine.h"
#include "engines_under_test.h"
#include "line_engine.h"

namespace {

// The engines of the table that `program` should carry in this build, in the table's order.
std::vector<engines::Id> table_engines(bool counter) {
  std::vector<engines::Id> ids;
  for (const engines::Description& row : engines::table) {
    if (row.built && (!counter || row.counts)) ids.push_back(row.id);
  }
  return ids;
}

template <class Engine>
std::vector<engines::Id> ids_of(std::span<const Engine> built) {
  std::vector<engines::Id> ids;
  for (const Engine& engine : built) ids.push_back(engine.id);
  return ids;
}

TEST(EngineTable, EachProgramCarriesItsEnginesInTheTablesOrder) {
  EXPECT_EQ(ids_of(wordpick::all_engines()), table_engines(false));
  EXPECT_EQ(ids_of(wordtally::all_engines()), table_engines(true));
}

TEST(EngineTable, EveryClassifierThatRunsHereIsHeldToThePlainOnes) {
  if (std::getenv("WORDTOOLS_TEST_ENGINE") != nullptr) GTEST_SKIP() << "held to one engine";
  std::vector<std::string> expected, tested;
  for (const engines::Description& row : engines::table) {
    if (!row.classifier.empty() && row.id != engines::Id::plain && engines::runs_here(row.id)) {
      expected.emplace_back(row.name);
    }
  }
  for (const Classifier& classifier : classifiers()) tested.emplace_back(classifier.name);
  std::sort(expected.begin(), expected.end());
  std::sort(tested.begin(), tested.end());
  EXPECT_EQ(tested, expected);
}

TEST(EngineTable, TheChosenEngineIsTheFirstThatRunsHere) {
  const auto here = engines::runnable(wordpick::all_engines());
  ASSERT_FALSE(here.empty());
  EXPECT_EQ(wordpick::fastest_engine().id, here.front().id);
  EXPECT_EQ(here.back().id, engines::Id::plain);
}

// Lines of `length` bytes, newline included, of one- to three-byte words, enough for the 4 KiB the
// choice samples.
std::string lines_of(std::size_t length) {
  static constexpr char words[] =
      "ab c def gh i jk lmn o pq rst u vw x yz ab c def gh i jk lmn o pq rst u vw x yz ";
  std::string text;
  while (text.size() < 8192) {
    for (std::size_t i = 0; i + 1 < length; ++i) text += words[i % (sizeof words - 1)];
    text += '\n';
  }
  return text;
}

// The shape `engine` sees in the first batch of `text` with the arguments `columns`.
wordpick::BatchShape shape_of(const wordpick::Engine& engine, const std::vector<std::size_t>& columns,
                              const std::string& text) {
  const wordpick::Selection selection = wordpick::make_selection(columns);
  const wordpick::PlanStorage storage = wordpick::plan_storage(selection);
  wordpick::Input in = wordpick::make_input((text.size() / 64 + 1) * 64);
  std::memcpy(in.bytes.get(), text.data(), text.size());
  engine.mark_newlines(in, 0, text.size());
  in.end = text.size();
  return engine.shape(in, wordpick::column_plan(storage, in.bytes.get(), selection));
}

// The first guess writes a run's first batches, and small inputs, before any strategy is
// measured. Whatever it guesses takes the batch, on every engine, line length and column list;
// and each strategy an engine runs is the guess somewhere, so that no rule of the guess is dead,
// but for long_words, which only measuring chooses, masked where compressing a block takes a table
// of shuffles, and where it is compressed in one instruction column_by_blocks (compaction is the
// guess for such a column of short lines) and numbered (masking is, for its lists).
TEST(LineStrategy, TheFirstGuessTakesItsBatchAndEachOfItsRulesIsReached) {
  using enum wordpick::StrategyId;
  std::vector<std::size_t> twenty(20);
  for (std::size_t column = 0; column < twenty.size(); ++column) twenty[column] = column;
  const std::vector<std::vector<std::size_t>> lists = {{1},
                                                       {3},
                                                       {0, 2},
                                                       {2, 0},
                                                       {1, 4, 8},
                                                       {0, 1, 2, 3, 4},
                                                       {11},
                                                       {0, 9},
                                                       {0, 8},
                                                       {9, 0},
                                                       {2, 0, 4},
                                                       {4, 3, 2, 1, 0},
                                                       {1, 10},
                                                       {1, 0, 2, 0, 0},
                                                       {0, 4},
                                                       {1, 4, 11},
                                                       {0, 1, 2, 3, 4, 5, 6, 7},
                                                       {0, 1, 2, 3, 4, 5, 6, 8},
                                                       {0, 14, 29},
                                                       twenty};
  for (const auto& engine : wordpick_engines()) {
    wordpick::StrategySet guessed = 0;
    for (const std::size_t length : {std::size_t{12}, std::size_t{40}, std::size_t{90}, std::size_t{200}}) {
      for (const auto& columns : lists) {
        const wordpick::BatchShape shape = shape_of(engine, columns, lines_of(length));
        EXPECT_NE(shape.takes[0] & wordpick::strategy_bit(shape.guess), 0u)
            << engines::name(engine.id) << " guesses " << wordpick::strategy_name(shape.guess)
            << ", which does not take lines of " << length << " bytes, " << columns.size() << " columns";
        guessed |= wordpick::strategy_bit(shape.guess);
      }
    }
    // Compaction is guessed for one column of short lines where bytes are compressed in one
    // instruction, which is also where masking is guessed at all.
    const bool by_vector = shape_of(engine, {1}, lines_of(12)).guess == compacted;
    for (std::size_t id = 0; id < wordpick::strategy_count; ++id) {
      const auto strategy = static_cast<wordpick::StrategyId>(id);
      const bool runs = (engine.strategies & wordpick::strategy_bit(strategy)) != 0;
      const bool never = strategy == long_words || (strategy == masked && !by_vector) ||
                         ((strategy == column_by_blocks || strategy == numbered) && by_vector);
      EXPECT_EQ((guessed & wordpick::strategy_bit(strategy)) != 0, runs && !never)
          << engines::name(engine.id) << ": " << wordpick::strategy_name(strategy);
    }
  }
}

}  // namespace
