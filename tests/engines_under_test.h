// The engines of each program that this build has and this processor runs: the tests and fuzzers
// hold every one of them to the models, not only the one the programs choose.
#pragma once

#include <vector>

#include "engines.h"
#include "pick.h"
#include "wordtally.h"

inline std::vector<engines::Id> wordpick_engines() {
  std::vector<engines::Id> found;
  for (engines::Id id : wordpick::built_engines()) {
    if (engines::runs_here(id)) found.push_back(id);
  }
  return found;
}

inline std::vector<wordtally::Engine> wordtally_engines() {
  return engines::runnable(wordtally::all_engines());
}
