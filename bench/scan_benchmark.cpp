// Throughput of the block classifiers that both programs' scans are built on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "word_rule.h"

namespace {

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
    for (std::size_t pos = 0; pos + word_rule::block_size <= text.size(); pos += word_rule::block_size) {
      all ^= mask(text.data() + pos);
    }
    benchmark::DoNotOptimize(all);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(scan<word_rule::word_mask_scalar>)->Name("word_mask/scalar");
BENCHMARK(scan<word_rule::newline_mask_scalar>)->Name("newline_mask/scalar");
BENCHMARK(scan<word_rule::word_mask_portable>)->Name("word_mask/portable");
BENCHMARK(scan<word_rule::newline_mask_portable>)->Name("newline_mask/portable");
#if defined(WORD_RULE_SSE2)
BENCHMARK(scan<word_rule::word_mask_sse2>)->Name("word_mask/sse2");
BENCHMARK(scan<word_rule::newline_mask_sse2>)->Name("newline_mask/sse2");
#endif
#if defined(WORD_RULE_AVX2)
__attribute__((target(WORDTOOLS_AVX2_TARGET))) void word_mask_avx2(benchmark::State& state) {
  if (!engines::runs_here(engines::Id::avx2)) return state.SkipWithError("no AVX2");
  scan<word_rule::word_mask_avx2>(state);
}
BENCHMARK(word_mask_avx2)->Name("word_mask/avx2");
#endif
#if defined(WORD_RULE_NEON)
BENCHMARK(scan<word_rule::word_mask_neon>)->Name("word_mask/neon");
BENCHMARK(scan<word_rule::newline_mask_neon>)->Name("newline_mask/neon");
#endif

}  // namespace
