// The choice of the strategy that writes each batch of lines: among those that take it, the one
// measured cheapest per input byte on the processor the program runs on, kept apart for batches
// whose lines are of each length. A strategy's speed depends on the processor, the engine and the
// text far more than any rule set on one machine could say, and the cost of one batch of a few
// hundred kilobytes varies by a few percent from batch to batch, so a few batches settle it.
//
// The first batches are written with the first guess and not timed: they cost more while caches
// and the page cache settle. Then each strategy that takes the batch is timed once, and those
// within `near` of the cheapest are timed until they have `samples`; the cheapest by the median
// of its latest samples writes from then on. Now and then another is timed again (less often
// while the choice stands), so that a file whose lines change is followed; one that times cheaper
// than the choice then starts its samples anew. A batch too small to time well is written with the
// choice so far. Every strategy writes the same bytes, so what was measured never shows in the
// output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "line_engine.h"

namespace wordpick {

// The strategy a build holds every batch to where it takes it (WORDTOOLS_STRATEGY), for
// measuring; none in the usual build. A name that is no strategy's fails the build.
#if defined(WORDTOOLS_STRATEGY_HELD)
inline constexpr std::string_view held_strategy_name = WORDTOOLS_STRATEGY_HELD;
#else
inline constexpr std::string_view held_strategy_name;
#endif

// The strategy named `name`, if any.
constexpr std::optional<StrategyId> strategy_named(std::string_view name) {
  for (std::size_t id = 0; id < strategy_count; ++id) {
    if (strategy_names[id] == name) return static_cast<StrategyId>(id);
  }
  return std::nullopt;
}

consteval std::optional<StrategyId> held_by_build() {
  if (held_strategy_name.empty()) return std::nullopt;
  if (const std::optional<StrategyId> held = strategy_named(held_strategy_name)) return held;
  throw "WORDTOOLS_STRATEGY names no strategy";
}
inline constexpr std::optional<StrategyId> held_strategy = held_by_build();

class StrategyChoice {
 public:
  // How often strategies are tried, in batches.
  struct Pace {
    std::size_t warm_up = 8;                              // written with the guess before any is timed
    std::size_t smallest_timed = std::size_t{16} * 1024;  // bytes: a smaller batch says little
    double near = 1.25;                                   // within this of the cheapest: timed in full
    std::size_t first_check = 16;                         // timed batches between tries of another
    std::size_t last_check = 256;                         // while the choice stands, the gap grows to this
    std::size_t far_every = 4;                            // every so many tries, one far from the cheapest
    std::size_t slice = std::size_t{32} * 1024;           // bytes: a first try, or one far from the cheapest
  };
  static constexpr std::size_t samples = 5;

  // Every batch that `held` takes is written with it.
  explicit StrategyChoice(std::optional<StrategyId> held = held_strategy) : StrategyChoice(held, Pace{}) {}
  StrategyChoice(std::optional<StrategyId> held, const Pace& pace) : held_(held), pace_(pace) {}

  // The strategy for a batch of `shape`, and how many of the `bytes` that have arrived it writes:
  // a strategy tried for the first time, or again where it was far from the cheapest, writes a
  // slice of them, so that a slow one costs little; the rest of the bytes are another batch.
  struct Pick {
    StrategyId strategy;
    std::size_t bytes;
  };
  Pick choose(const BatchShape& shape, std::size_t bytes);

  // That `strategy` wrote `bytes` of a batch of `shape` in `ticks`.
  void record(const BatchShape& shape, StrategyId strategy, std::size_t bytes, std::uint64_t ticks);

  // What was measured on batches of `length`: ticks per byte of `strategy`, the median of its
  // latest samples, or 0 where it has none.
  double cost(LineLength length, StrategyId strategy) const;

  // The strategy chosen for batches of `length` once measured, if any is yet.
  std::optional<StrategyId> chosen(LineLength length) const {
    return kinds_[static_cast<std::size_t>(length)].chosen;
  }

  // How many batches `strategy` wrote, timed or not.
  std::size_t batches(StrategyId strategy) const { return written_[index(strategy)]; }

 private:
  struct Cost {
    std::array<double, samples> sample{};
    std::size_t count = 0;  // how many of `sample` hold a measure, the latest at (writes - 1) % samples
    std::size_t writes = 0;
    std::size_t when = 0;  // the timed batch of its kind it was last timed on
    double estimate = 0;   // the median of its latest `count` samples
  };
  struct Kind {
    std::array<Cost, strategy_count> costs{};
    std::size_t timed = 0;       // batches of this kind timed so far
    std::size_t next_check = 0;  // when another is tried again
    std::size_t gap = 0;
    std::size_t checks = 0;  // how many times another was
    std::optional<StrategyId> chosen;
  };

  static std::size_t index(StrategyId id) { return static_cast<std::size_t>(id); }
  static double median(const Cost& cost);
  // The cheapest of `takes` with `least` samples or more, if any.
  static std::optional<StrategyId> cheapest(const Kind& kind, StrategySet takes, std::size_t least);
  StrategyId so_far(const Kind& kind, const BatchShape& shape) const;
  // A strategy to time on the next batch, if any: on a slice or on all that has arrived, and
  // whether it is tried again against the choice.
  struct Try {
    StrategyId strategy;
    bool on_a_slice;
    bool check;
  };
  std::optional<Try> to_try(const Kind& kind, const BatchShape& shape) const;

  std::optional<StrategyId> held_;
  Pace pace_;
  std::size_t warmed_ = 0;
  bool checking_ = false;  // the batch chosen last tries another again
  std::array<Kind, line_length_count> kinds_{};
  std::array<std::size_t, strategy_count> written_{};
};

// A cheap count of elapsed time, read before and after each batch: the processor's own counter
// where user code may read it (x86's time-stamp counter, AArch64's virtual counter), the monotonic
// clock elsewhere. Only differences within one run are compared, so its unit does not matter.
std::uint64_t ticks_now();

}  // namespace wordpick
