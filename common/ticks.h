// A cheap count of elapsed time, for what a batch of lines cost: the processor's own counter
// where user code may read it (x86's time-stamp counter, AArch64's virtual counter), the monotonic
// clock elsewhere. Only differences within one run are compared, so its unit does not matter.
#pragma once

#include <cstdint>
#if !defined(__x86_64__) && !defined(__i386__) && !defined(__aarch64__)
#include <ctime>
#endif

namespace ticks {

inline std::uint64_t now() {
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

}  // namespace ticks
