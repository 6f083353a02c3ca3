// Prints the engine each program chooses on this processor, then every engine of it that the
// tests run here, for CI to check that a CPU model made the choice it is meant to (one that
// silently lacked a feature would otherwise pass by running another engine) and to say in its log
// which engines ran natively:
//   wordpick avx2_deposit (tested here: avx2_deposit avx2_bmi avx2 sse2 portable plain)
#include <cstdio>
#include <span>
#include <string_view>

#include "count_engine.h"
#include "engines.h"
#include "line_engine.h"

namespace {

template <class Engine>
void print(const char* program, const Engine& chosen, std::span<const Engine> built) {
  const std::string_view name = engines::name(chosen.id);
  std::printf("%s %.*s (tested here:", program, static_cast<int>(name.size()), name.data());
  for (const Engine& engine : engines::runnable(built)) {
    const std::string_view each = engines::name(engine.id);
    std::printf(" %.*s", static_cast<int>(each.size()), each.data());
  }
  std::printf(")\n");
}

}  // namespace

int main() {
  print("wordpick", wordpick::fastest_engine(), wordpick::all_engines());
  print("wordtally", wordtally::fastest_engine(), wordtally::all_engines());
  return 0;
}
