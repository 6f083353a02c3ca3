// The engines of each program that this build has and this processor runs: the tests and fuzzers
// hold every one of them to the models, not only the one the programs choose. Where
// WORDTOOLS_TEST_ENGINE names one of them, only that one (fuzz/run.sh gives a campaign to a single
// engine so); a name that is not among them is an error, so that a campaign cannot pass by
// running nothing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "count_engine.h"
#include "engines.h"
#include "line_engine.h"

template <class Engine>
std::vector<Engine> engines_under_test(std::span<const Engine> built) {
  std::vector<Engine> found = engines::runnable(built);
  const char* only = std::getenv("WORDTOOLS_TEST_ENGINE");
  if (only == nullptr || *only == '\0') return found;
  for (const Engine& engine : found) {
    if (engines::name(engine.id) == only) return {engine};
  }
  std::fprintf(stderr, "WORDTOOLS_TEST_ENGINE=%s: no such engine runs here\n", only);
  std::exit(2);
}

inline std::vector<wordpick::Engine> wordpick_engines() {
  return engines_under_test(wordpick::all_engines());
}

inline std::vector<wordtally::Engine> wordtally_engines() {
  return engines_under_test(wordtally::all_engines());
}
