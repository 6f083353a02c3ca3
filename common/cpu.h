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

// The features a target string such as "avx2,bmi,bmi2,popcnt" names. A name missing from the
// list above fails the build, so that no instruction set an engine is compiled for goes unchecked.
consteval unsigned features_named(std::string_view list) {
  unsigned features = 0;
  while (!list.empty()) {
    const std::string_view name = list.substr(0, list.find(','));
    list.remove_prefix(name.size() < list.size() ? name.size() + 1 : name.size());
    if (name == "sse2") {
      features |= sse2;
    } else if (name == "popcnt") {
      features |= popcnt;
    } else if (name == "avx2") {
      features |= avx2;
    } else if (name == "bmi") {
      features |= bmi;
    } else if (name == "bmi2") {
      features |= bmi2;
    } else if (name == "avx512f") {
      features |= avx512f;
    } else if (name == "avx512bw") {
      features |= avx512bw;
    } else if (name == "avx512vbmi") {
      features |= avx512vbmi;
    } else if (name == "avx512vbmi2") {
      features |= avx512vbmi2;
    } else {
      throw "a target names an instruction set that cpu::features does not detect";
    }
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
