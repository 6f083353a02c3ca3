// Throughput of the block classifiers that both programs' scans are built on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engines.h"
#include "word_rule.h"
#include "word_rule_neon.h"
#include "word_rule_x86.h"

namespace {

// Measures how fast each classifier turns blocks of text into 64-bit masks. One template runs a
// given mask function over about 1 MiB of generated words and newlines, and is registered once per
// function and instruction set.
std::string sample() {
  std::string text;
  for (int i = 0; text.size() < (1 << 20); ++i)
    text += "word" + std::to_string(i % 997) + (i % 11 ? " " : "\n");
  return text;
}

template <std::uint64_t (*mask)(const char*)>
void scan(benchmark::State& state) {
  const std::string text = sample();
  for (auto _ : state) {
    std::uint64_t all = 0;
    // Only whole blocks are read, since a mask function takes a full block; a shorter tail is left
    // out.
    for (std::size_t pos = 0; pos + word_rule::block_size <= text.size(); pos += word_rule::block_size) {
      // Folding each mask into all, which DoNotOptimize then consumes, keeps the compiler from
      // dropping the calls.
      all ^= mask(text.data() + pos);
    }
    benchmark::DoNotOptimize(all);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

BENCHMARK(scan<word_rule::Plain::word_mask>)->Name("word_mask/plain");
BENCHMARK(scan<word_rule::Plain::newline_mask>)->Name("newline_mask/plain");
BENCHMARK(scan<word_rule::Portable::word_mask>)->Name("word_mask/portable");
BENCHMARK(scan<word_rule::Portable::newline_mask>)->Name("newline_mask/portable");
#if defined(WORDTOOLS_X86)
BENCHMARK(scan<word_rule::Sse2::word_mask>)->Name("word_mask/sse2");
BENCHMARK(scan<word_rule::Sse2::newline_mask>)->Name("newline_mask/sse2");
#endif
#if defined(WORDTOOLS_X86)
__attribute__((target(WORDTOOLS_AVX2_TARGET))) void word_mask_avx2(benchmark::State& state) {
  // The build can hold AVX2 code that this processor lacks, so the check must come before scan
  // runs any.
  if (!engines::runs_here(engines::Id::avx2)) return state.SkipWithError("no AVX2");
  scan<word_rule::Avx2::word_mask>(state);
}
BENCHMARK(word_mask_avx2)->Name("word_mask/avx2");
#endif
#if defined(WORDTOOLS_NEON)
BENCHMARK(scan<word_rule::Neon::word_mask>)->Name("word_mask/neon");
BENCHMARK(scan<word_rule::Neon::newline_mask>)->Name("newline_mask/neon");
#endif

}  // namespace
