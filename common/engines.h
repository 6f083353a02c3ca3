// The engines both programs are built from, one per instruction set: the one table that says what
// each is, what it needs and in which order they are chosen. An engine's code is compiled for its
// target string, and runs_here checks the processor for every instruction set that string names,
// so no engine can be chosen on a processor that lacks one of them. The tests hold each program's
// list of engines, the vector classifiers and the object-code check to this table.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "cpu.h"
#include "targets.h"

namespace engines {

// In the order of the table below, fastest first.
enum class Id { avx512, avx2_deposit, avx2_bmi, avx2, sse2, neon, portable, plain };

struct Description {
  // The engine's name, and the namespace its code is in within each program (wordpick::avx2).
  std::string_view name;
  // The instruction sets its code is compiled for, beyond what every processor of its architecture
  // has; empty where there are none.
  std::string_view target;
  // The classifier struct in word_rule compiled for `target`, which no other engine's code may hold.
  std::string_view classifier;
  Id id;
  // It finds a word start with pdep, and so needs a processor that runs pdep in one step.
  bool deposits;
  // This build carries it: it is of this build's architecture.
  bool built;
  // wordtally has it too; wordpick has every engine.
  bool counts;
};

#if defined(WORDTOOLS_X86)
inline constexpr bool x86 = true;
#else
inline constexpr bool x86 = false;
#endif
#if defined(WORDTOOLS_DEPOSIT)
inline constexpr bool deposit = true;
#else
inline constexpr bool deposit = false;
#endif
#if defined(WORDTOOLS_AVX512)
inline constexpr bool avx512 = true;
#else
inline constexpr bool avx512 = false;
#endif
#if defined(WORDTOOLS_NEON)
inline constexpr bool neon = true;
#else
inline constexpr bool neon = false;
#endif

// `avx2_deposit` is `avx2_bmi` finding a word start by its rank with one pdep, for processors that
// run it in one step; `avx512` does so too, and writes the lines of a block at once by compressing
// its bytes.
inline constexpr Description table[] = {
    {"avx512", WORDTOOLS_AVX512_TARGET, "Avx512", Id::avx512, true, avx512, false},
    {"avx2_deposit", WORDTOOLS_AVX2_BMI_TARGET, "", Id::avx2_deposit, true, deposit, false},
    {"avx2_bmi", WORDTOOLS_AVX2_BMI_TARGET, "", Id::avx2_bmi, false, x86, false},
    {"avx2", WORDTOOLS_AVX2_TARGET, "Avx2", Id::avx2, false, x86, true},
    {"sse2", WORDTOOLS_SSE2_TARGET, "Sse2", Id::sse2, false, x86, true},
    {"neon", "", "Neon", Id::neon, false, neon, true},
    {"portable", "", "Portable", Id::portable, false, true, true},
    {"plain", "", "Plain", Id::plain, false, true, true},
};

inline constexpr std::size_t engine_count = sizeof table / sizeof table[0];

// A row for each Id, in its order, with a name of its own: one left out or moved fails the build.
consteval bool rows_match_ids() {
  for (std::size_t row = 0; row < engine_count; ++row) {
    if (table[row].id != static_cast<Id>(row)) return false;
    for (std::size_t other = 0; other < row; ++other) {
      if (table[other].name == table[row].name) return false;
    }
  }
  return engine_count == static_cast<std::size_t>(Id::plain) + 1;
}
static_assert(rows_match_ids(), "engines::table needs one row per Id, in the Id's order");

constexpr const Description& describe(Id id) { return table[static_cast<std::size_t>(id)]; }

constexpr std::string_view name(Id id) { return describe(id).name; }

// The instruction sets an engine needs, as cpu::features reports them. A name in a target string
// that cpu::features does not detect fails the build.
consteval std::array<unsigned, engine_count> features_needed() {
  std::array<unsigned, engine_count> needs{};
  for (std::size_t row = 0; row < engine_count; ++row) needs[row] = cpu::features_named(table[row].target);
  return needs;
}
inline constexpr std::array<unsigned, engine_count> needed_features = features_needed();

constexpr unsigned needs(Id id) { return needed_features[static_cast<std::size_t>(id)]; }

// The fastest engine a build may choose: every one, or from the engine WORDTOOLS_ENGINE names on,
// to measure the slower ones where the processor runs faster ones. A name not in the table fails
// the build.
#if defined(WORDTOOLS_ENGINE_CAP)
inline constexpr std::string_view cap_name = WORDTOOLS_ENGINE_CAP;
#else
inline constexpr std::string_view cap_name = "fastest";
#endif
consteval Id cap_of(std::string_view name) {
  if (name == "fastest") return Id::avx512;
  for (const Description& row : table) {
    if (row.name == name) return row.id;
  }
  throw "WORDTOOLS_ENGINE names no engine of engines::table";
}
inline constexpr Id cap = cap_of(cap_name);
inline constexpr bool capped = cap_name != "fastest";

// Whether this processor runs the engine: it has every instruction set the engine needs (and for
// the engines that find a word start with pdep, a one-step pdep), and the build does not hold the
// programs to a slower engine.
bool runs_here(Id id);

// The first of `built`, fastest first, that this processor runs; the last, plain, runs anywhere.
// Where the build is held to an engine this processor cannot run, `program` says so and ends
// rather than measure another.
void check_cap(std::string_view program);
template <class Engine>
const Engine& fastest(std::string_view program, std::span<const Engine> built) {
  check_cap(program);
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
