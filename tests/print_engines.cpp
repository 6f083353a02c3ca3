// Prints the engine each program chooses on this processor, then every engine of it that the
// tests run here, for CI to check that a CPU model made the choice it is meant to (one that
// silently lacked a feature would otherwise pass by running another engine) and to say in its log
// which engines ran natively:
//   wordpick avx2_deposit (tested here: avx2_deposit avx2_bmi avx2 sse2 portable plain)
// With --strategy COLUMN... it writes those columns of standard input (up to 256 MiB of it) to
// /dev/null with each engine tested here, choosing as wordpick does, and prints for the length
// of the first batch's lines the strategies that take it, what each cost per byte of input in
// ticks of the processor's counter, the first guess and the choice (none on inputs of a few
// mebibytes, which are written with the first guess untimed):
//   avx2_deposit short_lines: guess compacted, chosen in_order
//     compacted 0.631
//     in_order 0.290
// With --code-rules it prints instead, from the engine table, where each target string's
// instructions may appear in the object code: a name prefix and the target string, a line each,
// for check_engine_code.sh; and first, after a `*`, the build's baseline, which every function
// may use.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "count_engine.h"
#include "engines.h"
#include "line_engine.h"
#include "pick.h"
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

// The instruction sets that the flags (-march=x86-64-v3, say) let the compiler use anywhere, as
// its predefined macros say. A set is named only whole, as check_engine_code.sh counts it: BMI
// with BMI2 and LZCNT, AVX-512 with the extensions the avx512 engine needs.
void print_baseline() {
  std::printf("*");
  const char* separator = " ";
  auto put = [&separator](const char* sets) {
    std::printf("%s%s", separator, sets);
    separator = ",";
  };
#if defined(__POPCNT__)
  put("popcnt");
#endif
#if defined(__AVX2__)
  put("avx2");
#endif
#if defined(__BMI__) && defined(__BMI2__) && defined(__LZCNT__)
  put("bmi,bmi2");
#endif
#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VBMI__) && defined(__AVX512VBMI2__)
  put("avx512f,avx512bw,avx512vbmi,avx512vbmi2");
#endif
  static_cast<void>(put);  // on a baseline with none of them
  std::printf("\n");
}

// Each engine's code is in a namespace of its name in each program; its classifier, in word_rule.
void print_code_rules() {
  print_baseline();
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
  const wordpick::PlanStorage storage = wordpick::plan_storage(selection);
  // A copy of standard input that every engine reads from its start.
  std::FILE* copy = std::tmpfile();
  std::vector<char> chunk(1 << 20);
  std::size_t total = 0;
  for (ssize_t n;
       total < (std::size_t{256} << 20) && (n = read(STDIN_FILENO, chunk.data(), chunk.size())) > 0;
       total += static_cast<std::size_t>(n)) {
    std::fwrite(chunk.data(), 1, static_cast<std::size_t>(n), copy);
  }
  std::fflush(copy);
  wordpick::Input first = wordpick::make_input(std::size_t{256} * 1024);
  first.end = static_cast<std::size_t>(pread(fileno(copy), first.bytes.get(), first.capacity, 0));
  const int null = open("/dev/null", O_WRONLY);
  for (const wordpick::Engine& engine : engines::runnable(wordpick::all_engines())) {
    engine.mark_newlines(first, 0, first.end);
    const wordpick::BatchShape shape =
        engine.shape(first, wordpick::column_plan(storage, first.bytes.get(), selection));
    wordpick::StrategyChoice choice(std::nullopt);
    lseek(fileno(copy), 0, SEEK_SET);
    wordpick::pick_columns(fileno(copy), null, selection, engine, {}, choice);
    const auto chosen = choice.chosen(shape.length);
    print_name(engines::name(engine.id));
    std::printf(" ");
    print_name(wordpick::line_length_names[static_cast<std::size_t>(shape.length)]);
    std::printf(": guess ");
    print_name(wordpick::strategy_name(shape.guess));
    std::printf(", chosen ");
    print_name(chosen ? wordpick::strategy_name(*chosen) : "none yet (too little input)");
    std::printf("\n");
    for (std::size_t id = 0; id < wordpick::strategy_count; ++id) {
      const auto strategy = static_cast<wordpick::StrategyId>(id);
      if ((shape.takes & wordpick::strategy_bit(strategy)) == 0) continue;
      std::printf("  ");
      print_name(wordpick::strategy_name(strategy));
      const double cost = choice.cost(shape.length, strategy);
      if (cost > 0) {
        std::printf(" %.3f\n", cost);
      } else {
        std::printf(" -\n");
      }
    }
  }
  close(null);
  std::fclose(copy);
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
