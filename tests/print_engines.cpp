// Prints the engine each program chooses on this processor, then every engine of it that the
// tests run here, for CI to check that a CPU model made the choice it is meant to (one that
// silently lacked a feature would otherwise pass by running another engine) and to say in its log
// which engines ran natively:
//   wordpick avx2_deposit (tested here: avx2_deposit avx2_bmi avx2 sse2 portable plain)
// With --strategies it prints the names of wordpick's strategies, one a line, for scripts.
// With --strategy COLUMN... it writes those columns of standard input (up to 256 MiB of it) as
// wordpick does, among the strategies of the engines wordpick's run has (or of the one that
// --engine NAME, before --strategy, names), into a pipe that another process reads, and prints
// for each length of lines the input met the choice and what each strategy that takes such lines
// cost, in ticks of the processor's counter per input byte (the median of its latest samples, and
// how many), those near the cheapest apart from those far from it:
//   short_lines: 581 batches; guess avx512 compacted, chosen avx2_deposit in_order
//     near: avx2_deposit in_order 0.290 (5 samples, 540 batches)
//     near: avx512 in_order 0.301 (5 samples, 12 batches)
//     far: avx512 compacted 0.631 (1 sample, 9 batches)
// A length with too few batches to time is written with the first guess ("chosen: none yet").
// With --code-rules it prints instead, from the engine table, where each target string's
// instructions may appear in the object code: a name prefix and the target string, a line each,
// for check_engine_code.sh; and first, after a `*`, the build's baseline, which every function
// may use.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <span>
#include <string>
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

// Drains the pipe `ends` in a process of its own, as the reader of a pipeline would; returns its id.
pid_t drain(const int (&ends)[2]) {
  const pid_t child = fork();
  if (child == 0) {
    close(ends[1]);
    const int fd = ends[0];
    std::vector<char> chunk(1 << 16);
    while (read(fd, chunk.data(), chunk.size()) > 0) {
    }
    _exit(0);
  }
  return child;
}

std::string candidate_name(const wordpick::RunEngines& run, wordpick::Candidate candidate) {
  return std::string(engines::name(run[candidate.engine]->id)) + " " +
         std::string(wordpick::strategy_name(candidate.strategy));
}

void print_choice(const wordpick::StrategyChoice& choice, const wordpick::RunEngines& run) {
  for (std::size_t length = 0; length < wordpick::line_length_count; ++length) {
    const auto kind = static_cast<wordpick::LineLength>(length);
    if (choice.batches(kind) == 0) continue;
    const wordpick::BatchShape& shape = choice.latest_shape(kind);
    const auto chosen = choice.chosen(kind);
    std::printf("%s: %zu batches; guess %s, chosen %s\n", wordpick::line_length_names[length].data(),
                choice.batches(kind), candidate_name(run, {0, shape.guess}).c_str(),
                chosen ? candidate_name(run, *chosen).c_str() : "none yet (too few batches to time)");
    std::vector<wordpick::Candidate> taking;
    for (std::size_t engine = 0; engine < wordpick::engine_slots; ++engine) {
      for (std::size_t id = 0; id < wordpick::strategy_count; ++id) {
        const wordpick::Candidate candidate{engine, static_cast<wordpick::StrategyId>(id)};
        if ((shape.takes[engine] & wordpick::strategy_bit(candidate.strategy)) == 0) continue;
        taking.push_back(candidate);
      }
    }
    for (const bool near : {true, false}) {
      for (const wordpick::Candidate& candidate : taking) {
        const double cost = choice.cost(kind, candidate);
        if (choice.near_cheapest(kind, candidate) != near) continue;
        const std::size_t samples = choice.sample_count(kind, candidate);
        std::printf("  %s: %s ", near ? "near" : "far", candidate_name(run, candidate).c_str());
        if (samples > 0) {
          std::printf("%.3f (%zu sample%s", cost, samples, samples == 1 ? "" : "s");
        } else {
          std::printf("- (untimed");
        }
        std::printf(", %zu batches)\n", choice.batches(kind, candidate));
      }
    }
  }
}

void print_strategies(int argc, char** argv, int first_column, const wordpick::RunEngines& run) {
  std::vector<std::size_t> columns;
  for (int i = first_column; i < argc; ++i) columns.push_back(wordpick::column_index(argv[i]));
  const wordpick::Selection selection = wordpick::make_selection(columns);
  // A copy of standard input, from which the run reads as wordpick reads a file.
  std::FILE* copy = std::tmpfile();
  std::vector<char> chunk(1 << 20);
  for (std::size_t total = 0; total < (std::size_t{256} << 20);) {
    const ssize_t n = read(STDIN_FILENO, chunk.data(), chunk.size());
    if (n <= 0) break;
    std::fwrite(chunk.data(), 1, static_cast<std::size_t>(n), copy);
    total += static_cast<std::size_t>(n);
  }
  std::fflush(copy);
  lseek(fileno(copy), 0, SEEK_SET);
  int ends[2];
  if (pipe(ends) != 0) return;
  const pid_t reader = drain(ends);
  close(ends[0]);
  wordpick::StrategyChoice choice(std::nullopt);
  wordpick::pick_columns(fileno(copy), ends[1], selection, run, {}, choice);
  close(ends[1]);
  waitpid(reader, nullptr, 0);
  std::fclose(copy);
  std::printf("engines %s%s%s; ticks per input byte\n", engines::name(run[0]->id).data(), run[1] ? ", " : "",
              run[1] ? engines::name(run[1]->id).data() : "");
  print_choice(choice, run);
}

// The engine named `name`, alone, if this processor runs it.
std::optional<wordpick::RunEngines> engine_named(std::string_view name) {
  for (const wordpick::Engine& engine : wordpick::all_engines()) {
    if (engines::name(engine.id) == name && engines::runs_here(engine.id))
      return wordpick::RunEngines{&engine, nullptr};
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (first == "--code-rules") {
    print_code_rules();
    return 0;
  }
  if (first == "--strategies") {
    for (const std::string_view name : wordpick::strategy_names) std::printf("%s\n", name.data());
    return 0;
  }
  if (first == "--engine" && argc > 3 && std::string_view(argv[3]) == "--strategy") {
    const auto alone = engine_named(argv[2]);
    if (!alone) {
      std::fprintf(stderr, "print_engines: this processor does not run %s\n", argv[2]);
      return 1;
    }
    print_strategies(argc, argv, 4, *alone);
    return 0;
  }
  if (first == "--strategy") {
    print_strategies(argc, argv, 2, wordpick::run_engines());
    return 0;
  }
  print("wordpick", wordpick::fastest_engine(), wordpick::all_engines());
  print("wordtally", wordtally::fastest_engine(), wordtally::all_engines());
  return 0;
}
