// Choosing each batch's strategy by what the strategies that take it were measured to cost.
#include "choice.h"

#include <algorithm>
#if !defined(__x86_64__) && !defined(__i386__) && !defined(__aarch64__)
#include <ctime>
#endif

namespace wordpick {
namespace {

// Calls `visit` with each candidate that `shape` takes, the first engine's first.
template <class Visit>
void each_taken(const BatchShape& shape, Visit visit) {
  for (std::size_t engine = 0; engine < engine_slots; ++engine) {
    for (std::size_t id = 0; id < strategy_count; ++id) {
      const auto strategy = static_cast<StrategyId>(id);
      if ((shape.takes[engine] & strategy_bit(strategy)) != 0) visit(Candidate{engine, strategy});
    }
  }
}

}  // namespace

double StrategyChoice::median(const Cost& cost) {
  std::array<double, samples> latest{};
  for (std::size_t k = 0; k < cost.count; ++k) latest[k] = cost.sample[(cost.writes - 1 - k) % samples];
  std::sort(latest.begin(), latest.begin() + static_cast<std::ptrdiff_t>(cost.count));
  return cost.count == 0 ? 0 : latest[cost.count / 2];  // of two, the dearer
}

std::optional<Candidate> StrategyChoice::cheapest(const Kind& kind, const BatchShape& shape,
                                                  std::size_t least) {
  std::optional<Candidate> found;
  each_taken(shape, [&](Candidate candidate) {
    const Cost& cost = kind.costs[index(candidate)];
    if (cost.count >= least && (!found || cost.estimate < kind.costs[index(*found)].estimate))
      found = candidate;
  });
  return found;
}

Candidate StrategyChoice::so_far(const Kind& kind, const BatchShape& shape) const {
  if (kind.chosen && takes(shape, *kind.chosen)) return *kind.chosen;
  return cheapest(kind, shape, 1).value_or(Candidate{0, shape.guess});
}

double StrategyChoice::least_cost(const Kind& kind, const BatchShape& shape) {
  const std::optional<Candidate> found = cheapest(kind, shape, 1);
  return found ? kind.costs[index(*found)].estimate : 0;
}

bool StrategyChoice::near(const Kind& kind, Candidate candidate, double least) const {
  return kind.costs[index(candidate)].estimate <= pace_.near * least;
}

// A strategy of another engine than the first differs from its twin there by the classifiers and
// the instructions alone, and costs within a few tenths of it; so it is timed only where that twin
// measured near the cheapest, or takes no such batch. The others would cost slices for nothing.
bool StrategyChoice::worth_timing(const Kind& kind, const BatchShape& shape, Candidate candidate,
                                  double least) const {
  const Candidate twin{0, candidate.strategy};
  if (candidate.engine == 0 || !takes(shape, twin)) return true;
  return kind.costs[index(twin)].count > 0 && near(kind, twin, least);
}

std::optional<StrategyChoice::Pick> StrategyChoice::first_try(const Kind& kind, const BatchShape& shape,
                                                              std::size_t bytes) const {
  const std::size_t slice = std::min(bytes, pace_.slice);
  const Candidate guess{0, shape.guess};
  if (kind.costs[index(guess)].count == 0) return Pick{guess, slice};
  const double least = least_cost(kind, shape);
  std::optional<Pick> untried;
  each_taken(shape, [&](Candidate candidate) {
    if (!untried && kind.costs[index(candidate)].count == 0 && worth_timing(kind, shape, candidate, least))
      untried = Pick{candidate, slice};
  });
  return untried;
}

// The one with the fewest samples first: a slow spell of a shared machine then falls on all of
// them alike.
std::optional<StrategyChoice::Pick> StrategyChoice::more_samples(const Kind& kind, const BatchShape& shape,
                                                                 std::size_t bytes) const {
  const double least = least_cost(kind, shape);
  std::optional<Candidate> fewest;
  each_taken(shape, [&](Candidate candidate) {
    const std::size_t count = kind.costs[index(candidate)].count;
    if (count == 0 || count >= samples || !near(kind, candidate, least)) return;
    if (!fewest || count < kind.costs[index(*fewest)].count) fewest = candidate;
  });
  if (!fewest) return std::nullopt;
  return Pick{*fewest, bytes};
}

// The one timed longest ago among those near the cheapest, or among all where none is near, and
// among all every far_every-th time; on a slice where it is far. Until one is chosen (where none
// is near enough to be measured in full), this only rotates.
std::optional<StrategyChoice::Pick> StrategyChoice::check_another(const Kind& kind, const BatchShape& shape,
                                                                  std::size_t bytes) const {
  if (kind.timed < kind.next_check) return std::nullopt;
  const Candidate current = so_far(kind, shape);
  const double least = least_cost(kind, shape);
  const bool any = (kind.checks + 1) % pace_.far_every == 0;
  std::optional<Candidate> oldest, oldest_near;
  const auto older = [&](Candidate candidate, const std::optional<Candidate>& than) {
    return !than || kind.costs[index(candidate)].when < kind.costs[index(*than)].when;
  };
  each_taken(shape, [&](Candidate candidate) {
    if (candidate == current || !worth_timing(kind, shape, candidate, least)) return;
    if (older(candidate, oldest)) oldest = candidate;
    if (near(kind, candidate, least) && older(candidate, oldest_near)) oldest_near = candidate;
  });
  const std::optional<Candidate> again = any || !oldest_near ? oldest : oldest_near;
  if (!again) return std::nullopt;
  const bool far = !near(kind, *again, least);
  return Pick{*again, far ? std::min(bytes, pace_.slice) : bytes, kind.chosen.has_value()};
}

StrategyChoice::Pick StrategyChoice::choose(const BatchShape& shape, std::size_t bytes) const {
  if (held_ && (shape.takes[0] & strategy_bit(*held_)) != 0) return {{0, *held_}, bytes};
  const Kind& kind = kinds_[static_cast<std::size_t>(shape.length)];
  if (bytes < pace_.smallest_timed || warmed_ < pace_.warm_up) return {so_far(kind, shape), bytes};
  if (auto pick = first_try(kind, shape, bytes)) return *pick;
  if (auto pick = more_samples(kind, shape, bytes)) return *pick;
  if (auto pick = check_another(kind, shape, bytes)) return *pick;
  return {so_far(kind, shape), bytes};
}

void StrategyChoice::record(const BatchShape& shape, const Pick& pick, std::size_t bytes,
                            std::uint64_t ticks) {
  ++written_[index(pick.candidate)];
  bytes_[index(pick.candidate)] += bytes;
  Kind& kind = kinds_[static_cast<std::size_t>(shape.length)];
  Cost& cost = kind.costs[index(pick.candidate)];
  ++kind.batches;
  ++cost.batches;
  kind.latest = shape;
  if (bytes < pace_.smallest_timed) return;
  if (warmed_ < pace_.warm_up) {
    ++warmed_;
    return;
  }
  const double sample = static_cast<double>(ticks) / static_cast<double>(bytes);
  const double before = cost.estimate;
  const double chosen_cost = kind.chosen ? kind.costs[index(*kind.chosen)].estimate : 0;
  ++kind.timed;
  cost.sample[cost.writes % samples] = sample;
  ++cost.writes;
  // One that times cheaper than the choice again starts its samples anew, so that it is measured
  // in full before it can be chosen, and one sample alone moves nothing.
  cost.count = pick.check && sample < chosen_cost ? 1 : std::min(cost.count + 1, samples);
  cost.estimate = median(cost);
  cost.when = kind.timed;
  if (pick.check) ++kind.checks;
  const std::optional<Candidate> chosen = cheapest(kind, shape, samples);
  if (chosen != kind.chosen) {
    kind.gap = pace_.first_check;
    kind.next_check = kind.timed + kind.gap;
  } else if (pick.check) {
    kind.gap = std::min(2 * kind.gap, pace_.last_check);
    kind.next_check = kind.timed + kind.gap;
  } else if (kind.chosen && pick.candidate == *kind.chosen && cost.estimate > pace_.near * before) {
    kind.next_check = kind.timed;  // the choice costs more of late: try another soon
  }
  kind.chosen = chosen;
}

bool StrategyChoice::near_cheapest(LineLength length, Candidate candidate) const {
  const Kind& kind = kinds_[static_cast<std::size_t>(length)];
  return kind.costs[index(candidate)].count > 0 && near(kind, candidate, least_cost(kind, kind.latest));
}

double StrategyChoice::cost(LineLength length, Candidate candidate) const {
  return kinds_[static_cast<std::size_t>(length)].costs[index(candidate)].estimate;
}

std::size_t StrategyChoice::sample_count(LineLength length, Candidate candidate) const {
  return kinds_[static_cast<std::size_t>(length)].costs[index(candidate)].count;
}

std::uint64_t ticks_now() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_ia32_rdtsc();
#elif defined(__aarch64__)
  std::uint64_t count;
  asm volatile("mrs %0, cntvct_el0" : "=r"(count));
  return count;
#else
  timespec time{};
  clock_gettime(CLOCK_MONOTONIC, &time);
  return static_cast<std::uint64_t>(time.tv_sec) * 1000000000u + static_cast<std::uint64_t>(time.tv_nsec);
#endif
}

}  // namespace wordpick
