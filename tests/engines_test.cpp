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

// How an engine writes short lines: compressing a vector in one instruction (avx512), through a
// table of shuffles (avx2_deposit), or not at all.
enum class Compaction { by_vector, by_table, none };

Compaction compaction_of(engines::Id id) {
  return id == engines::Id::avx512         ? Compaction::by_vector
         : id == engines::Id::avx2_deposit ? Compaction::by_table
                                           : Compaction::none;
}

// The first guess, which writes a run's first batches and small inputs before any strategy is
// measured: where each strategy paid on the processors measured so far (doc/decisions.md), by
// line length, the columns (zero-based, in argument order) and how the engine compacts.
TEST(LineStrategy, TheFirstGuessIsWhereEachPaidWhenMeasured) {
  using enum wordpick::StrategyId;
  constexpr std::size_t short_line = 12, up_to_a_block = 40, one_to_two_blocks = 90, long_line = 200;
  std::vector<std::size_t> twenty(20);
  for (std::size_t column = 0; column < twenty.size(); ++column) twenty[column] = column;
  struct Case {
    std::size_t length;
    std::vector<std::size_t> columns;
    wordpick::StrategyId by_vector, by_table, none;
  };
  const Case cases[] = {
      {short_line, {1}, compacted, column_by_blocks, column_by_blocks},
      {short_line, {3}, compacted, column_by_blocks, column_by_blocks},
      {short_line, {0, 2}, compacted, compacted, first_window},
      {short_line, {2, 0}, first_window, first_window, first_window},
      {short_line, {1, 4, 8}, compacted, compacted, in_order},
      {short_line, {0, 1, 2, 3, 4}, compacted, compacted, in_order},
      {short_line, {11}, ranked, in_order, in_order},
      {short_line, {0, 9}, ranked, numbered, in_order},
      {short_line, {0, 8}, compacted, compacted, in_order},
      {short_line, {9, 0}, whole_line, whole_line, whole_line},
      {short_line, {2, 0, 4}, whole_line, whole_line, whole_line},
      {short_line, {4, 3, 2, 1, 0}, reverse_order, reverse_order, reverse_order},
      {short_line, {1, 0, 2, 0, 0}, many_columns, many_columns, many_columns},
      {up_to_a_block, {1}, compacted, column_in_window, column_in_window},
      {up_to_a_block, {0, 2}, compacted, first_window, first_window},
      {one_to_two_blocks, {1}, column_in_window, column_in_window, column_in_window},
      {one_to_two_blocks, {1, 4, 8}, numbered, in_order, in_order},
      {one_to_two_blocks, {0, 2}, compacted, first_window, first_window},
      {one_to_two_blocks, {0, 4}, numbered, in_order, in_order},
      {one_to_two_blocks, {1, 10}, in_order, in_order, in_order},
      {one_to_two_blocks, {1, 4, 11}, numbered, in_order, in_order},
      {one_to_two_blocks, twenty, leading, leading, in_order},
      {one_to_two_blocks, {0, 1, 2, 3, 4}, leading, in_order, in_order},
      {one_to_two_blocks, {0, 1, 2, 3, 4, 5, 6}, leading, in_order, in_order},
      {one_to_two_blocks, {0, 1, 2, 3, 4, 5, 6, 7}, leading, leading, in_order},
      {one_to_two_blocks, {0, 1, 2, 3, 4, 5, 6, 8}, numbered, in_order, in_order},
      {one_to_two_blocks, {1, 2, 3, 4, 5}, numbered, in_order, in_order},
      {up_to_a_block, {1, 4, 8}, numbered, in_order, in_order},
      {up_to_a_block, {1, 10}, numbered, in_order, in_order},
      {up_to_a_block, {0, 1, 2, 3, 4, 5, 6, 7}, leading, leading, in_order},
      {up_to_a_block, {0, 1, 2, 3, 4, 5, 6, 8}, numbered, numbered, in_order},
      {short_line, twenty, ranked, leading, in_order},
      {one_to_two_blocks, {2, 0}, first_window, first_window, first_window},
      {long_line, {0, 2}, first_window, first_window, first_window},
      {long_line, {0, 14, 29}, in_order, in_order, in_order},
      {long_line, {1, 4, 8}, in_order, in_order, in_order},
  };
  for (const auto& engine : wordpick_engines()) {
    for (const Case& c : cases) {
      const Compaction compaction = compaction_of(engine.id);
      const wordpick::StrategyId expected = compaction == Compaction::by_vector  ? c.by_vector
                                            : compaction == Compaction::by_table ? c.by_table
                                                                                 : c.none;
      std::string columns;
      for (std::size_t column : c.columns) columns += std::to_string(column + 1) + ' ';
      EXPECT_EQ(wordpick::strategy_name(shape_of(engine, c.columns, lines_of(c.length)).guess),
                wordpick::strategy_name(expected))
          << engines::name(engine.id) << ", lines of " << c.length << " bytes, columns " << columns;
    }
  }
}

}  // namespace
