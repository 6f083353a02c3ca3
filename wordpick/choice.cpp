// Choosing each batch's strategy by what the strategies that take it were measured to cost.
#include "choice.h"

#include <algorithm>
#if !defined(__x86_64__) && !defined(__i386__) && !defined(__aarch64__)
#include <ctime>
#endif

namespace wordpick {

double StrategyChoice::median(const Cost& cost) {
  std::array<double, samples> latest{};
  for (std::size_t k = 0; k < cost.count; ++k) latest[k] = cost.sample[(cost.writes - 1 - k) % samples];
  std::sort(latest.begin(), latest.begin() + static_cast<std::ptrdiff_t>(cost.count));
  return cost.count == 0 ? 0 : latest[cost.count / 2];  // of two, the dearer
}

std::optional<StrategyId> StrategyChoice::cheapest(const Kind& kind, StrategySet takes, std::size_t least) {
  std::optional<StrategyId> found;
  double lowest = 0;
  for (std::size_t id = 0; id < strategy_count; ++id) {
    const Cost& cost = kind.costs[id];
    if ((takes & strategy_bit(static_cast<StrategyId>(id))) == 0 || cost.count < least) continue;
    if (!found || cost.estimate < lowest) {
      found = static_cast<StrategyId>(id);
      lowest = cost.estimate;
    }
  }
  return found;
}

StrategyId StrategyChoice::so_far(const Kind& kind, const BatchShape& shape) const {
  if (kind.chosen && (shape.takes & strategy_bit(*kind.chosen)) != 0) return *kind.chosen;
  return cheapest(kind, shape.takes, 1).value_or(shape.guess);
}

std::optional<StrategyChoice::Try> StrategyChoice::to_try(const Kind& kind, const BatchShape& shape) const {
  const auto taken = [&shape](std::size_t id) {
    return (shape.takes & strategy_bit(static_cast<StrategyId>(id))) != 0;
  };
  // A first try of each, the guess first, on a slice.
  if (kind.costs[index(shape.guess)].count == 0) return Try{shape.guess, true, false};
  for (std::size_t id = 0; id < strategy_count; ++id) {
    if (taken(id) && kind.costs[id].count == 0) return Try{static_cast<StrategyId>(id), true, false};
  }
  const double least = kind.costs[index(*cheapest(kind, shape.takes, 1))].estimate;
  const auto near = [&](std::size_t id) { return kind.costs[id].estimate <= pace_.near * least; };
  // Those near it in turn, the one with the fewest samples first: a slow spell of a shared
  // machine then falls on all of them alike.
  std::optional<StrategyId> fewest;
  for (std::size_t id = 0; id < strategy_count; ++id) {
    if (!taken(id) || kind.costs[id].count >= samples || !near(id)) continue;
    if (!fewest || kind.costs[id].count < kind.costs[index(*fewest)].count)
      fewest = static_cast<StrategyId>(id);
  }
  if (fewest) return Try{*fewest, false, false};
  if (kind.timed < kind.next_check) return std::nullopt;
  // Another again: the one timed longest ago among those near the cheapest, or among all where
  // none is near, and among all every far_every-th time; on a slice where it is far.
  const StrategyId current = so_far(kind, shape);
  const bool any = (kind.checks + 1) % pace_.far_every == 0;
  std::optional<StrategyId> oldest, oldest_near;
  for (std::size_t id = 0; id < strategy_count; ++id) {
    if (!taken(id) || id == index(current)) continue;
    if (!oldest || kind.costs[id].when < kind.costs[index(*oldest)].when)
      oldest = static_cast<StrategyId>(id);
    if (near(id) && (!oldest_near || kind.costs[id].when < kind.costs[index(*oldest_near)].when)) {
      oldest_near = static_cast<StrategyId>(id);
    }
  }
  const std::optional<StrategyId> again = any || !oldest_near ? oldest : oldest_near;
  if (!again) return std::nullopt;
  // Until one is chosen (where none is near enough to be measured in full), this only rotates.
  return Try{*again, !near(index(*again)), kind.chosen.has_value()};
}

StrategyChoice::Pick StrategyChoice::choose(const BatchShape& shape, std::size_t bytes) {
  checking_ = false;
  if (held_ && (shape.takes & strategy_bit(*held_)) != 0) return {*held_, bytes};
  const Kind& kind = kinds_[static_cast<std::size_t>(shape.length)];
  if (bytes < pace_.smallest_timed || warmed_ < pace_.warm_up) return {so_far(kind, shape), bytes};
  const std::optional<Try> tried = to_try(kind, shape);
  if (!tried) return {so_far(kind, shape), bytes};
  checking_ = tried->check;
  return {tried->strategy, tried->on_a_slice ? std::min(bytes, pace_.slice) : bytes};
}

void StrategyChoice::record(const BatchShape& shape, StrategyId strategy, std::size_t bytes,
                            std::uint64_t ticks) {
  ++written_[index(strategy)];
  const bool checked = checking_;
  checking_ = false;
  if (bytes < pace_.smallest_timed) return;
  if (warmed_ < pace_.warm_up) {
    ++warmed_;
    return;
  }
  Kind& kind = kinds_[static_cast<std::size_t>(shape.length)];
  Cost& cost = kind.costs[index(strategy)];
  const double sample = static_cast<double>(ticks) / static_cast<double>(bytes);
  const double before = cost.estimate;
  const double chosen_cost = kind.chosen ? kind.costs[index(*kind.chosen)].estimate : 0;
  ++kind.timed;
  cost.sample[cost.writes % samples] = sample;
  ++cost.writes;
  // One that times cheaper than the choice again starts its samples anew, so that it is measured
  // in full before it can be chosen, and one sample alone moves nothing.
  cost.count = checked && sample < chosen_cost ? 1 : std::min(cost.count + 1, samples);
  cost.estimate = median(cost);
  cost.when = kind.timed;
  if (checked) ++kind.checks;
  const std::optional<StrategyId> chosen = cheapest(kind, shape.takes, samples);
  if (chosen != kind.chosen) {
    kind.gap = pace_.first_check;
    kind.next_check = kind.timed + kind.gap;
  } else if (checked) {
    kind.gap = std::min(2 * kind.gap, pace_.last_check);
    kind.next_check = kind.timed + kind.gap;
  } else if (kind.chosen && strategy == *kind.chosen && cost.estimate > pace_.near * before) {
    kind.next_check = kind.timed;  // the choice costs more of late: try another soon
  }
  kind.chosen = chosen;
}

double StrategyChoice::cost(LineLength length, StrategyId strategy) const {
  return kinds_[static_cast<std::size_t>(length)].costs[index(strategy)].estimate;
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
