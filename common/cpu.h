// What this processor offers the engines: its x86 instruction sets, read once with cpuid, and
// whether it runs pdep in one step. Other processors have no choice to make and report none.
#pragma once

#include <string_view>

namespace cpu {

// Instruction sets, by the names that target attributes give them.
enum Feature : unsigned {
  sse2 = 1u << 0,
  popcnt = 1u << 1,
  avx2 = 1u << 2,
  bmi = 1u << 3,
  bmi2 = 1u << 4,
  avx512f = 1u << 5,
  avx512bw = 1u << 6,
  avx512vbmi = 1u << 7,
  avx512vbmi2 = 1u << 8,
};

struct FeatureName {
  std::string_view name;
  Feature feature;
};
inline constexpr FeatureName feature_names[] = {
    {"sse2", sse2},
    {"popcnt", popcnt},
    {"avx2", avx2},
    {"bmi", bmi},
    {"bmi2", bmi2},
    {"avx512f", avx512f},
    {"avx512bw", avx512bw},
    {"avx512vbmi", avx512vbmi},
    {"avx512vbmi2", avx512vbmi2},
};

// The features a target string such as "avx2,bmi,bmi2,popcnt" names. A name missing from the
// table above fails the build where it is evaluated at compile time, as engines.h does, so that no
// instruction set an engine is compiled for goes unchecked.
constexpr unsigned features_named(std::string_view list) {
  unsigned features = 0;
  while (!list.empty()) {
    const std::string_view name = list.substr(0, list.find(','));
    list.remove_prefix(name.size() < list.size() ? name.size() + 1 : name.size());
    bool known = false;
    for (const FeatureName& each : feature_names) {
      if (each.name == name) {
        features |= each.feature;
        known = true;
      }
    }
    if (!known) throw "a target names an instruction set that cpu::features does not detect";
  }
  return features;
}

// This processor's features. AVX2 counts only where the system saves the 256-bit registers, and
// AVX-512 only where it also saves the opmask registers and all 32 of the 512-bit ones.
unsigned features();

// Whether pdep takes one step: Intel processors and AMD ones from Zen 3 on; earlier AMD ones and
// Hygon's run it in microcode, a step per bit.
bool fast_deposit();

}  // namespace cpu
