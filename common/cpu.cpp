// Processor detection with cpuid, read once per run (see cpu.h).
#include "cpu.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace cpu {
namespace {

#if defined(__x86_64__) || defined(__i386__)
struct Registers {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

bool cpuid(unsigned leaf, Registers& r) {
  return __get_cpuid_count(leaf, 0, &r.eax, &r.ebx, &r.ecx, &r.edx) != 0;
}

// Which register sets the system saves on a context switch; read only where OSXSAVE says it may be.
std::uint64_t saved_registers() {
  unsigned eax = 0, edx = 0;
  __asm__("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return (std::uint64_t{edx} << 32) | eax;
}

unsigned detect() {
  Registers r;
  if (!cpuid(1, r)) return 0;
  unsigned found = 0;
  if ((r.edx & (1u << 26)) != 0) found |= sse2;
  if ((r.ecx & (1u << 23)) != 0) found |= popcnt;
  const bool osxsave = (r.ecx & (1u << 27)) != 0, avx = (r.ecx & (1u << 28)) != 0;
  const bool ymm_saved = osxsave && avx && (saved_registers() & 0x6) == 0x6;  // SSE and AVX state
  if (cpuid(7, r)) {
    if (ymm_saved && (r.ebx & (1u << 5)) != 0) found |= avx2;
    if ((r.ebx & (1u << 3)) != 0) found |= bmi;
    if ((r.ebx & (1u << 8)) != 0) found |= bmi2;
  }
  return found;
}

bool detect_fast_deposit() {
  if ((features() & bmi2) == 0) return false;
  Registers r;
  if (!cpuid(0, r)) return false;
  char vendor[12];
  std::memcpy(vendor, &r.ebx, 4);
  std::memcpy(vendor + 4, &r.edx, 4);
  std::memcpy(vendor + 8, &r.ecx, 4);
  const std::string_view maker(vendor, sizeof vendor);
  if (maker != "AuthenticAMD" && maker != "HygonGenuine") return true;
  if (!cpuid(1, r)) return false;
  const unsigned family = ((r.eax >> 8) & 0xf) + ((r.eax >> 20) & 0xff);
  return maker == "AuthenticAMD" && family >= 0x19;
}
#else
unsigned detect() { return 0; }
bool detect_fast_deposit() { return false; }
#endif

}  // namespace

unsigned features() {
  static const unsigned detected = detect();
  return detected;
}

bool fast_deposit() {
  static const bool fast = detect_fast_deposit();
  return fast;
}

}  // namespace cpu
