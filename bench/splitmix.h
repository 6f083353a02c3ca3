// splitmix64: tiny, and unlike the standard distributions it gives the same numbers everywhere,
// so that the benchmark's generators write the same bytes on every machine.
#pragma once

#include <cstdint>

inline std::uint64_t next(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

inline std::uint64_t between(std::uint64_t& state, std::uint64_t low, std::uint64_t high) {
  return low + next(state) % (high - low + 1);
}
