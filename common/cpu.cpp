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

// The bits this file reads, by the names the processor manuals give them.
namespace leaf1 {  // cpuid leaf 1
constexpr unsigned edx_sse2 = 1u << 26;
constexpr unsigned ecx_popcnt = 1u << 23;
constexpr unsigned ecx_osxsave = 1u << 27;  // the system enabled xgetbv and says what it saves
constexpr unsigned ecx_avx = 1u << 28;
constexpr unsigned eax_family_shift = 8, eax_family_mask = 0xf;
constexpr unsigned eax_extended_family_shift = 20, eax_extended_family_mask = 0xff;
}  // namespace leaf1
namespace leaf7 {  // cpuid leaf 7, subleaf 0
constexpr unsigned ebx_bmi1 = 1u << 3;
constexpr unsigned ebx_avx2 = 1u << 5;
constexpr unsigned ebx_bmi2 = 1u << 8;
constexpr unsigned ebx_avx512f = 1u << 16;
constexpr unsigned ebx_avx512bw = 1u << 30;
constexpr unsigned ecx_avx512vbmi = 1u << 1;
constexpr unsigned ecx_avx512vbmi2 = 1u << 6;
}  // namespace leaf7
namespace xcr0 {                              // the register sets the system saves on a context switch
constexpr std::uint64_t sse = 1u << 1;        // xmm0-15
constexpr std::uint64_t avx = 1u << 2;        // the upper halves of ymm0-15
constexpr std::uint64_t opmask = 1u << 5;     // k0-7
constexpr std::uint64_t zmm_hi256 = 1u << 6;  // the upper halves of zmm0-15
constexpr std::uint64_t hi16_zmm = 1u << 7;   // zmm16-31
constexpr std::uint64_t ymm_state = sse | avx;
constexpr std::uint64_t zmm_state = ymm_state | opmask | zmm_hi256 | hi16_zmm;
}  // namespace xcr0
// AMD's family of Zen 3 and Zen 4, the first of its processors to run pdep in one step.
constexpr unsigned amd_fast_deposit_family = 0x19;

// Which register sets the system saves on a context switch; read only where OSXSAVE says it may be.
std::uint64_t saved_registers() {
  unsigned eax = 0, edx = 0;
  __asm__("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return (std::uint64_t{edx} << 32) | eax;
}

bool has(unsigned bits, unsigned wanted) { return (bits & wanted) == wanted; }

unsigned detect() {
  Registers r;
  if (!cpuid(1, r)) return 0;
  unsigned found = 0;
  if (has(r.edx, leaf1::edx_sse2)) found |= sse2;
  if (has(r.ecx, leaf1::ecx_popcnt)) found |= popcnt;
  const std::uint64_t saved = has(r.ecx, leaf1::ecx_osxsave | leaf1::ecx_avx) ? saved_registers() : 0;
  const bool ymm_saved = (saved & xcr0::ymm_state) == xcr0::ymm_state;
  const bool zmm_saved = (saved & xcr0::zmm_state) == xcr0::zmm_state;
  if (cpuid(7, r)) {
    if (ymm_saved && has(r.ebx, leaf7::ebx_avx2)) found |= avx2;
    if (has(r.ebx, leaf7::ebx_bmi1)) found |= bmi;
    if (has(r.ebx, leaf7::ebx_bmi2)) found |= bmi2;
    if (zmm_saved && has(r.ebx, leaf7::ebx_avx512f)) found |= avx512f;
    if (zmm_saved && has(r.ebx, leaf7::ebx_avx512bw)) found |= avx512bw;
    if (zmm_saved && has(r.ecx, leaf7::ecx_avx512vbmi)) found |= avx512vbmi;
    if (zmm_saved && has(r.ecx, leaf7::ecx_avx512vbmi2)) found |= avx512vbmi2;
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
  const unsigned family = ((r.eax >> leaf1::eax_family_shift) & leaf1::eax_family_mask) +
                          ((r.eax >> leaf1::eax_extended_family_shift) & leaf1::eax_extended_family_mask);
  return maker == "AuthenticAMD" && family >= amd_fast_deposit_family;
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
