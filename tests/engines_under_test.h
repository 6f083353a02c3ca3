// The engines of each program that this build has and this processor runs: the tests and fuzzers
// hold every one of them to the models, not only the one the programs choose (or the one
// WORDTOOLS_TEST_ENGINE names, only_engine.h).
#pragma once

#include <span>
#include <vector>

#include "count_engine.h"
#include "engines.h"
#include "line_engine.h"
#include "only_engine.h"

template <class Engine>
std::vector<Engine> engines_under_test(std::span<const Engine> built) {
  return only_the_engine_under_test(engines::runnable(built),
                                    [](const Engine& each) { return engines::name(each.id); });
}

inline std::vector<wordpick::Engine> wordpick_engines() {
  return engines_under_test(wordpick::all_engines());
}

inline std::vector<wordtally::Engine> wordtally_engines() {
  return engines_under_test(wordtally::all_engines());
}
