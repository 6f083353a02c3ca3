// The choice of the strategy that writes each batch of lines: among those that take it, on the
// engines of the run, the one measured cheapest per input byte on the processor the program runs
// on, kept apart for batches whose lines are of each length. A strategy's speed depends on the
// processor, the engine and the text far more than any rule set on one machine could say, and the
// cost of one batch of a few hundred kilobytes varies by a few percent from batch to batch, so a
// few batches settle it.
//
// The first batches are written with the first guess and not timed: they cost more while caches
// and the page cache settle. Then each strategy that takes the batch is timed once, and those
// within `near` of the cheapest are timed until they have `samples`; the cheapest by the median
// of its latest samples writes from then on. Now and then another is timed again (less often
// while the choice stands), so that a file whose lines change is followed; one that times cheaper
// than the choice then starts its samples anew. A batch too small to time well is written with the
// choice so far. A batch's time is the program's own work: what it spent waiting for its output
// to be taken is left out, so a slow reader at the other end of a pipe moves nothing. Every
// strategy writes the same bytes, so what was measured never shows in the output.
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

// A cheap count of elapsed time: the processor's own counter where user code may read it (x86's
// time-stamp counter, AArch64's virtual counter), the monotonic clock elsewhere. Only differences
// within one run are compared, so its unit does not matter.
std::uint64_t ticks_now();
using Clock = std::uint64_t (*)();

// A strategy of one of the run's engines: `engine` is its slot in RunEngines.
struct Candidate {
  std::size_t engine;
  StrategyId strategy;
  friend bool operator==(const Candidate&, const Candidate&) = default;
};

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

  // Every batch that `held` takes on the run's first engine is written with it there. `counter`
  // times the batches, and the writes within them, whose time is left out.
  explicit StrategyChoice(std::optional<StrategyId> held = held_strategy) : StrategyChoice(held, Pace{}) {}
  StrategyChoice(std::optional<StrategyId> held, const Pace& pace, Clock counter = ticks_now)
      : held_(held), pace_(pace), clock_(counter) {}

  // The strategy for a batch of `shape`, and how many of the `bytes` that have arrived it writes:
  // a strategy tried for the first time, or again where it was far from the cheapest, writes a
  // slice of them, so that a slow one costs little; the rest of the bytes are another batch.
  // `check`: it is tried again against the choice.
  struct Pick {
    Candidate candidate;
    std::size_t bytes;
    bool check = false;
  };
  Pick choose(const BatchShape& shape, std::size_t bytes) const;

  // That the candidate `pick` chose wrote `bytes` of a batch of `shape` in `ticks` of work.
  void record(const BatchShape& shape, const Pick& pick, std::size_t bytes, std::uint64_t ticks);

  // What was measured on batches of `length`: ticks per byte of `candidate`, the median of its
  // latest samples, or 0 where it has none; and how many samples that is.
  double cost(LineLength length, Candidate candidate) const;
  // Whether `candidate` was measured within `near` of the cheapest for the latest batch of `length`.
  bool near_cheapest(LineLength length, Candidate candidate) const;
  std::size_t sample_count(LineLength length, Candidate candidate) const;

  // The candidate chosen for batches of `length` once measured, if any is yet.
  std::optional<Candidate> chosen(LineLength length) const {
    return kinds_[static_cast<std::size_t>(length)].chosen;
  }

  // How many batches of `length` there were, and how many of them `candidate` wrote; the shape of
  // the latest.
  std::size_t batches(LineLength length) const { return kinds_[static_cast<std::size_t>(length)].batches; }
  std::size_t batches(LineLength length, Candidate candidate) const {
    return kinds_[static_cast<std::size_t>(length)].costs[index(candidate)].batches;
  }
  const BatchShape& latest_shape(LineLength length) const {
    return kinds_[static_cast<std::size_t>(length)].latest;
  }

  // How many batches `candidate` wrote, timed or not, and how many bytes.
  std::size_t batches(Candidate candidate) const { return written_[index(candidate)]; }
  std::size_t bytes(Candidate candidate) const { return bytes_[index(candidate)]; }

  // The clock that times the batches.
  Clock clock() const { return clock_; }

 private:
  static constexpr std::size_t candidate_count = engine_slots * strategy_count;
  struct Cost {
    std::array<double, samples> sample{};
    std::size_t count = 0;  // how many of `sample` hold a measure, the latest at (writes - 1) % samples
    std::size_t writes = 0;
    std::size_t batches = 0;  // timed or not
    std::size_t when = 0;     // the timed batch of its kind it was last timed on
    double estimate = 0;      // the median of its latest `count` samples
  };
  struct Kind {
    std::array<Cost, candidate_count> costs{};
    std::size_t timed = 0;       // batches of this kind timed so far
    std::size_t next_check = 0;  // when another is tried again
    std::size_t gap = 0;
    std::size_t checks = 0;  // how many times another was
    std::optional<Candidate> chosen;
    std::size_t batches = 0;  // timed or not
    BatchShape latest{};
  };

  static std::size_t index(Candidate candidate) {
    return candidate.engine * strategy_count + static_cast<std::size_t>(candidate.strategy);
  }
  static bool takes(const BatchShape& shape, Candidate candidate) {
    return (shape.takes[candidate.engine] & strategy_bit(candidate.strategy)) != 0;
  }
  static double median(const Cost& cost);
  // The cheapest of those `shape` takes with `least` samples or more, if any.
  static std::optional<Candidate> cheapest(const Kind& kind, const BatchShape& shape, std::size_t least);
  Candidate so_far(const Kind& kind, const BatchShape& shape) const;

  // What to time on the next batch, in the order they are asked: a candidate never timed, the
  // guess first, on a slice; one near the cheapest that lacks samples, on all that has arrived;
  // and, when a check is due, another tried again against the choice. None: the choice so far.
  std::optional<Pick> first_try(const Kind& kind, const BatchShape& shape, std::size_t bytes) const;
  std::optional<Pick> more_samples(const Kind& kind, const BatchShape& shape, std::size_t bytes) const;
  std::optional<Pick> check_another(const Kind& kind, const BatchShape& shape, std::size_t bytes) const;
  // The least cost of those `shape` takes that have a sample (0 where none has), and whether
  // `candidate` costs within `near` of it.
  static double least_cost(const Kind& kind, const BatchShape& shape);
  bool near(const Kind& kind, Candidate candidate, double least) const;
  bool worth_timing(const Kind& kind, const BatchShape& shape, Candidate candidate, double least) const;

  std::optional<StrategyId> held_;
  Pace pace_;
  Clock clock_;
  std::size_t warmed_ = 0;
  std::array<Kind, line_length_count> kinds_{};
  std::array<std::size_t, candidate_count> written_{};
  std::array<std::size_t, candidate_count> bytes_{};
};

}  // namespace wordpick
