// Prints the engine each program chooses on this processor, then every engine of it that the
// tests run here, for CI to check that a CPU model made the choice it is meant to (one that
// silently lacked a feature would otherwise pass by running another engine) and to say in its log
// which engines ran natively:
//   wordpick avx2_deposit (tested here: avx2_deposit avx2_bmi avx2 sse2 portable plain)
// With --strategy COLUMN... it reads up to 256 KiB of standard input and prints, for each engine
// tested here, the line strategy its first batch of lines would take with those columns:
//   avx512 compacted
// With --code-rules it prints instead, from the engine table, where each target string's
// instructions may appear in the object code: a name prefix and the target string, a line each,
// for check_engine_code.sh.
#include <unistd.h>

#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "count_engine.h"
#include "engines.h"
#include "line_engine.h"
#include "selection.h"

namespace {

void print_name(std::string_view name) { std::printf("%.*s", static_cast<int>(name.size()), name.data()); }

template <class Engine>
void print(const char* program, const Engine& chosen, std::span<const Engine> built) {
  std::printf("%s ", program);
  print_name(engines::name(chosen.id));
  std::printf(" (tested here:");
  for (const Engine& engine : engines::runnable(built)) {
    std::printf(" ");
    print_name(engines::name(engine.id));
  }
  std::printf(")\n");
}

// Each engine's code is in a namespace of its name in each program; its classifier, in word_rule.
void print_code_rules() {
  for (const engines::Description& engine : engines::table) {
    if (engine.target.empty()) continue;
    for (const char* program : {"wordpick::", "wordtally::"}) {
      std::printf("%s", program);
      print_name(engine.name);
      std::printf(":: ");
      print_name(engine.target);
      std::printf("\n");
    }
    if (!engine.classifier.empty()) {
      std::printf("word_rule::");
      print_name(engine.classifier);
      std::printf(":: ");
      print_name(engine.target);
      std::printf("\n");
    }
  }
}

void print_strategies(int argc, char** argv) {
  std::vector<std::size_t> columns;
  for (int i = 2; i < argc; ++i) columns.push_back(wordpick::column_index(argv[i]));
  const wordpick::Selection selection = wordpick::make_selection(columns);
  wordpick::LineWords words = wordpick::line_words(selection);
  wordpick::Input in = wordpick::make_input(std::size_t{256} * 1024);
  ssize_t n = 0;
  while (in.end < in.capacity &&
         (n = read(STDIN_FILENO, in.bytes.get() + in.end, in.capacity - in.end)) > 0) {
    in.end += static_cast<std::size_t>(n);
  }
  for (const wordpick::Engine& engine : engines::runnable(wordpick::all_engines())) {
    engine.mark_newlines(in, 0, in.end);
    print_name(engines::name(engine.id));
    std::printf(" ");
    print_name(
        wordpick::strategy_name(engine.strategy(in, wordpick::line_scan(words, in.bytes.get(), selection))));
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--code-rules") {
    print_code_rules();
    return 0;
  }
  if (argc > 1 && std::string_view(argv[1]) == "--strategy") {
    print_strategies(argc, argv);
    return 0;
  }
  print("wordpick", wordpick::fastest_engine(), wordpick::all_engines());
  print("wordtally", wordtally::fastest_engine(), wordtally::all_engines());
  return 0;
}
