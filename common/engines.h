// The engines both programs are built from, one per instruction set, and the one place that says
// what each needs. An engine's code is compiled for its target string below, and runs_here checks
// the processor for every instruction set that string names, so no engine can be chosen on a
// processor that lacks one of them.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "cpu.h"
#include "targets.h"

namespace engines {

// Fastest first. `avx2_deposit` is `avx2_bmi` finding a word start by its rank with one pdep,
// for processors that run it in one step; `avx512` does so too, and writes the lines of a block
// at once by compressing its bytes.
enum class Id { avx512, avx2_deposit, avx2_bmi, avx2, sse2, neon, portable, plain };

constexpr std::string_view name(Id id) {
  switch (id) {
    case Id::avx512:
      return "avx512";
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
// architecture has. Every engine is named, so that a new one cannot be left out and run anywhere.
constexpr unsigned needs(Id id) {
  switch (id) {
    case Id::avx512:
      return cpu::features_named(WORDTOOLS_AVX512_TARGET);
    case Id::avx2_deposit:
    case Id::avx2_bmi:
      return cpu::features_named(WORDTOOLS_AVX2_BMI_TARGET);
    case Id::avx2:
      return cpu::features_named(WORDTOOLS_AVX2_TARGET);
    case Id::sse2:
      return cpu::features_named(WORDTOOLS_SSE2_TARGET);
    case Id::neon:
    case Id::portable:
    case Id::plain:
      return 0;
  }
  return 0;
}

// Whether this processor runs the engine: it has every instruction set the engine needs (and for
// the engines that find a word start with pdep, a one-step pdep), and the build does not hold the
// programs to a slower engine.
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
