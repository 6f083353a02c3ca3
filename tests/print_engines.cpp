// Prints the engine each program chooses on this processor, for CI to check that a CPU model made
// the choice it is meant to: one that silently lacked a feature would otherwise pass by running
// another engine.
#include <cstdio>
#include <string>

#include "count_engine.h"
#include "engines.h"
#include "line_engine.h"

int main() {
  const std::string line = "wordpick " + std::string(engines::name(wordpick::fastest_engine().id)) +
                           "\nwordtally " + std::string(engines::name(wordtally::fastest_engine().id)) + "\n";
  std::fputs(line.c_str(), stdout);
  return 0;
}
