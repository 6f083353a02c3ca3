// The engines both programs are built from, one per instruction set, and the one place that says
// what each needs. An engine's code is compiled for its target string below, and runs_here checks
// the processor for every instruction set that string names, so no engine can be chosen on a
// processor that lacks one of them.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "cpu.h"

#define WORDTOOLS_SSE2_TARGET "sse2"
#define WORDTOOLS_AVX2_TARGET "avx2,popcnt"
#define WORDTOOLS_AVX2_BMI_TARGET "avx2,bmi,bmi2,popcnt"

// x86 builds carry SSE2 and AVX2 engines, chosen at run time; pdep needs 64-bit registers.
// Little-endian AArch64 builds carry a NEON engine, which every such processor runs.
#if defined(__x86_64__) || defined(__i386__)
#define WORDTOOLS_X86 1
#if defined(__x86_64__)
#define WORDTOOLS_DEPOSIT 1
#endif
#endif
#if defined(__aarch64__) && defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define WORDTOOLS_NEON 1
#endif

// Every function defined between these two is compiled for `isa`, one of the target strings
// above. GCC and clang spell it differently; clang ignores GCC's pragma.
#define WORDTOOLS_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define WORDTOOLS_TARGET_REGION(isa) \
  WORDTOOLS_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define WORDTOOLS_TARGET_REGION_END WORDTOOLS_PRAGMA(clang attribute pop)
#else
#define WORDTOOLS_TARGET_REGION(isa) WORDTOOLS_PRAGMA(GCC push_options) WORDTOOLS_PRAGMA(GCC target(isa))
#define WORDTOOLS_TARGET_REGION_END WORDTOOLS_PRAGMA(GCC pop_options)
#endif

namespace engines {

// Fastest first. `avx2_deposit` is `avx2_bmi` finding a word start by its rank with one pdep,
// for processors that run it in one step.
enum class Id { avx2_deposit, avx2_bmi, avx2, sse2, neon, portable, plain };

constexpr std::string_view name(Id id) {
  switch (id) {
    case Id::avx2_deposit:
      return "avx2_deposit";
    case Id::avx2_bmi:
      return "avx2_bmi";
    case Id::avx2:
      return "avx2";
    case Id::sse2:
      return "sse2";
    case Id::neon:
      return "neon";
    case Id::portable:
      return "portable";
    case Id::plain:
      break;
  }
  return "plain";
}

// The instruction sets an engine's code is compiled for, beyond what every processor of its
// architecture has.
constexpr unsigned needs(Id id) {
  switch (id) {
    case Id::avx2_deposit:
    case Id::avx2_bmi:
      return cpu::features_named(WORDTOOLS_AVX2_BMI_TARGET);
    case Id::avx2:
      return cpu::features_named(WORDTOOLS_AVX2_TARGET);
    case Id::sse2:
      return cpu::features_named(WORDTOOLS_SSE2_TARGET);
    default:
      return 0;
  }
}

// Whether this processor runs the engine: it has every instruction set the engine needs (and for
// avx2_deposit a one-step pdep), and the build does not hold the programs to a slower engine.
bool runs_here(Id id);

// The first of `built`, fastest first, that this processor runs; the last, plain, runs anywhere.
template <class Engine>
const Engine& fastest(std::span<const Engine> built) {
  for (const Engine& engine : built) {
    if (runs_here(engine.id)) return engine;
  }
  return built.back();
}

// The engines of `built` that this processor runs: the ones tests and fuzzers hold to the models.
template <class Engine>
std::vector<Engine> runnable(std::span<const Engine> built) {
  std::vector<Engine> found;
  for (const Engine& engine : built) {
    if (runs_here(engine.id)) found.push_back(engine);
  }
  return found;
}

}  // namespace engines
