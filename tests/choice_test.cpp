// The choice of each batch's strategy, driven by costs the test sets rather than by a clock: it
// writes with the first guess until it has measured, settles on the cheapest within a stated
// number of batches, follows costs that change, and one odd measure does not move it.
#include "choice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace {

using wordpick::BatchShape;
using wordpick::LineLength;
using wordpick::StrategyChoice;
using enum wordpick::StrategyId;

constexpr std::size_t batch = 256 * 1024;

// Four strategies of the first engine take short lines; compacted is the guess.
constexpr BatchShape short_lines{LineLength::short_lines,
                                 {wordpick::strategy_bit(compacted) | wordpick::strategy_bit(in_order) |
                                  wordpick::strategy_bit(whole_line) | wordpick::strategy_bit(many_columns)},
                                 compacted};

// Costs in ticks per byte, by strategy.
using Costs = std::map<wordpick::StrategyId, double>;
const Costs steady{{compacted, 2.0}, {in_order, 1.0}, {whole_line, 1.1}, {many_columns, 3.0}};

// What batch n costs with a strategy.
using Cost = std::function<double(std::size_t, wordpick::StrategyId)>;
Cost always(const Costs& costs) {
  return [costs](std::size_t, wordpick::StrategyId strategy) { return costs.at(strategy); };
}

// Runs `count` batches of `shape` of `bytes` each through `choice`; returns the strategy of each.
std::vector<wordpick::StrategyId> run(StrategyChoice& choice, const BatchShape& shape, std::size_t count,
                                      const Cost& cost, std::size_t bytes = batch) {
  std::vector<wordpick::StrategyId> chosen;
  for (std::size_t n = 0; n < count; ++n) {
    const StrategyChoice::Pick pick = choice.choose(shape, bytes);
    chosen.push_back(pick.candidate.strategy);
    choice.record(
        shape, pick, pick.bytes,
        static_cast<std::uint64_t>(cost(n, pick.candidate.strategy) * static_cast<double>(pick.bytes)));
  }
  return chosen;
}

// How many of `chosen` from `from` on are not `strategy`.
std::size_t others(const std::vector<wordpick::StrategyId>& chosen, std::size_t from,
                   wordpick::StrategyId strategy) {
  std::size_t count = 0;
  for (std::size_t n = from; n < chosen.size(); ++n) count += chosen[n] != strategy;
  return count;
}

const StrategyChoice::Pace pace;

// The strategy chosen on the first engine, where one is.
std::optional<wordpick::StrategyId> chosen_first(const StrategyChoice& choice, LineLength length) {
  const auto found = choice.chosen(length);
  if (!found || found->engine != 0) return std::nullopt;
  return found->strategy;
}

TEST(StrategyChoice, WritesWithTheGuessUntilWarmedUpThenSettlesOnTheCheapest) {
  StrategyChoice choice(std::nullopt);
  const auto chosen = run(choice, short_lines, 1000, always(steady));
  for (std::size_t n = 0; n < pace.warm_up; ++n) EXPECT_EQ(chosen[n], compacted) << n;
  // Each of the four once, then the two near the cheapest until they have their samples.
  const std::size_t settled = pace.warm_up + 4 + 2 * (StrategyChoice::samples - 1);
  EXPECT_EQ(chosen[settled], in_order);
  EXPECT_EQ(chosen_first(choice, LineLength::short_lines), in_order);
  // From then on another is tried once now and then, at gaps that grow from 16 to 256 batches
  // while the choice stands: after 16, 32, 64, 128 and 256, then every 256.
  EXPECT_GE(others(chosen, settled, in_order), 5u);
  EXPECT_LE(others(chosen, settled, in_order), 7u);
  EXPECT_NEAR(choice.cost(LineLength::short_lines, {0, in_order}), 1.0, 1e-3);
  EXPECT_NEAR(choice.cost(LineLength::short_lines, {0, whole_line}), 1.1, 1e-3);
}

TEST(StrategyChoice, BatchesTooSmallToTimeTakeTheChoiceSoFar) {
  StrategyChoice choice(std::nullopt);
  const auto small = run(choice, short_lines, 100, always(steady), pace.smallest_timed - 1);
  EXPECT_EQ(others(small, 0, compacted), 0u);  // no warm-up counted, nothing measured
  run(choice, short_lines, 100, always(steady));
  EXPECT_EQ(run(choice, short_lines, 1, always(steady), 1000)[0], in_order);
}

TEST(StrategyChoice, AFirstTryOrOneFarFromTheCheapestWritesASlice) {
  StrategyChoice choice(std::nullopt);
  for (std::size_t n = 0; n < pace.warm_up; ++n) EXPECT_EQ(choice.choose(short_lines, batch).bytes, batch);
  run(choice, short_lines, pace.warm_up, always(steady));
  // compacted (the guess), in_order, whole_line and many_columns are each tried on a slice.
  for (int first_try = 0; first_try < 4; ++first_try) {
    const StrategyChoice::Pick pick = choice.choose(short_lines, batch);
    EXPECT_EQ(pick.bytes, pace.slice);
    choice.record(
        short_lines, pick, pick.bytes,
        static_cast<std::uint64_t>(steady.at(pick.candidate.strategy) * static_cast<double>(pace.slice)));
  }
  // The two near the cheapest are measured on whole batches.
  const StrategyChoice::Pick near = choice.choose(short_lines, batch);
  EXPECT_TRUE(near.candidate.strategy == in_order || near.candidate.strategy == whole_line);
  EXPECT_EQ(near.bytes, batch);
}

TEST(StrategyChoice, FollowsCostsThatChange) {
  StrategyChoice choice(std::nullopt);
  // The choice itself grows dear: the next near it is tried at once, and takes over within a
  // few batches.
  Costs dearer = steady;
  dearer[in_order] = 3.0;
  auto chosen = run(choice, short_lines, 600, [&](std::size_t n, wordpick::StrategyId strategy) {
    return (n < 300 ? steady : dearer).at(strategy);
  });
  EXPECT_EQ(chosen[299], in_order);
  EXPECT_EQ(chosen[310], whole_line);
  EXPECT_LE(others(chosen, 310, whole_line), 20u);
  // Another grows cheap while the choice costs what it did: found at a later check, where it is
  // tried as the one tried longest ago.
  Costs cheaper = dearer;
  cheaper[many_columns] = 0.5;
  chosen = run(choice, short_lines, pace.far_every * pace.last_check, always(cheaper));
  EXPECT_EQ(chosen_first(choice, LineLength::short_lines), many_columns);
  EXPECT_EQ(chosen.back(), many_columns);
}

TEST(StrategyChoice, OneOddMeasureMovesNothing) {
  StrategyChoice choice(std::nullopt);
  run(choice, short_lines, 100, always(steady));
  ASSERT_EQ(chosen_first(choice, LineLength::short_lines), in_order);
  // The choice costs ten times as much once (the process was preempted, say), and another
  // measures five times cheaper once: each is measured again before anything moves.
  bool dear_once = true, cheap_once = true;
  for (int n = 0; n < 600; ++n) {
    run(choice, short_lines, 1, [&](std::size_t, wordpick::StrategyId strategy) {
      if (strategy == in_order && std::exchange(dear_once, false)) return 10.0;
      if (strategy == whole_line && std::exchange(cheap_once, false)) return 0.2;
      return steady.at(strategy);
    });
    ASSERT_EQ(chosen_first(choice, LineLength::short_lines), in_order) << "batch " << n;
  }
  EXPECT_FALSE(cheap_once);
}

TEST(StrategyChoice, KeepsEachLineLengthApart) {
  StrategyChoice choice(std::nullopt);
  const BatchShape long_lines{LineLength::other, short_lines.takes, in_order};
  Costs on_long = steady;
  on_long[many_columns] = 0.5;
  for (int round = 0; round < 200; ++round) {
    run(choice, short_lines, 1, always(steady));
    run(choice, long_lines, 1, always(on_long));
  }
  EXPECT_EQ(chosen_first(choice, LineLength::short_lines), in_order);
  EXPECT_EQ(chosen_first(choice, LineLength::other), many_columns);
}

TEST(StrategyChoice, AHeldStrategyWritesEveryBatchItTakes) {
  StrategyChoice choice(whole_line);
  const auto chosen = run(choice, short_lines, 200, always(steady));
  EXPECT_EQ(others(chosen, 0, whole_line), 0u);
  // A batch it does not take is chosen as usual.
  const BatchShape without{
      LineLength::short_lines, {short_lines.takes[0] & ~wordpick::strategy_bit(whole_line)}, compacted};
  EXPECT_EQ(run(choice, without, 1, always(steady))[0], compacted);
  EXPECT_EQ(choice.batches({0, whole_line}), 200u);
}

// Where the run has two engines, a strategy of either writes the batch where it measures
// cheapest; the guess and a held strategy are the first engine's, and the second's are timed
// only where their twins on the first measured near the cheapest.
TEST(StrategyChoice, TakesTheCheapestOfEitherEngine) {
  using wordpick::Candidate;
  const BatchShape two{
      LineLength::short_lines,
      {short_lines.takes[0], wordpick::strategy_bit(in_order) | wordpick::strategy_bit(many_columns)},
      compacted};
  const std::map<std::pair<std::size_t, wordpick::StrategyId>, double> costs{
      {{0, compacted}, 2.0},    {{0, in_order}, 1.0}, {{0, whole_line}, 1.1},
      {{0, many_columns}, 3.0}, {{1, in_order}, 0.9}, {{1, many_columns}, 2.5}};
  const auto run_two = [&](StrategyChoice& choice, std::size_t count) {
    std::vector<Candidate> picked;
    for (std::size_t n = 0; n < count; ++n) {
      const StrategyChoice::Pick pick = choice.choose(two, batch);
      picked.push_back(pick.candidate);
      const double cost = costs.at({pick.candidate.engine, pick.candidate.strategy});
      choice.record(two, pick, pick.bytes,
                    static_cast<std::uint64_t>(cost * static_cast<double>(pick.bytes)));
    }
    return picked;
  };
  StrategyChoice choice(std::nullopt);
  const auto picked = run_two(choice, 400);
  EXPECT_EQ(picked.front(), (Candidate{0, compacted}));
  EXPECT_EQ(choice.chosen(LineLength::short_lines), (Candidate{1, in_order}));
  EXPECT_NEAR(choice.cost(LineLength::short_lines, {1, in_order}), 0.9, 1e-3);
  EXPECT_EQ(choice.sample_count(LineLength::short_lines, {1, in_order}), StrategyChoice::samples);
  // One whose twin on the first engine is far from the cheapest is not timed at all.
  EXPECT_EQ(choice.batches({1, many_columns}), 0u);

  StrategyChoice held(in_order);
  for (const Candidate& candidate : run_two(held, 50)) EXPECT_EQ(candidate, (Candidate{0, in_order}));
}

TEST(StrategyChoice, StrategiesAreFoundByName) {
  EXPECT_EQ(wordpick::strategy_named("ranked"), ranked);
  EXPECT_EQ(wordpick::strategy_named("many_columns"), many_columns);
  EXPECT_EQ(wordpick::strategy_named("fastest"), std::nullopt);
}

}  // namespace
