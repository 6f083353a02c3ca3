// The engines of each program that this build has and this processor runs: the tests and fuzzers
// hold every one of them to the models, not only the one the programs choose.
#pragma once

#include <vector>

#include "count_engine.h"
#include "engines.h"
#include "line_engine.h"

inline std::vector<wordpick::Engine> wordpick_engines() { return engines::runnable(wordpick::all_engines()); }

inline std::vector<wordtally::Engine> wordtally_engines() {
  return engines::runnable(wordtally::all_engines());
}
