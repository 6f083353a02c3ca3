// Every block classifier this build has beside the plain ones that this processor runs (the
// portable one runs on every processor). The unit tests and the fuzzer hold them equal.
#pragma once

#include <cstdint>
#include <vector>

#include "engines.h"
#include "only_engine.h"
#include "word_rule.h"
#include "word_rule_neon.h"
#include "word_rule_x86.h"

struct Classifier {
  const char* name;
  std::uint64_t (*newline_mask)(const char*);
  std::uint64_t (*word_mask)(const char*);
};

inline std::vector<Classifier> classifiers() {
  std::vector<Classifier> all;
  if (engines::runs_here(engines::Id::portable)) {
    all.push_back({"portable", word_rule::Portable::newline_mask, word_rule::Portable::word_mask});
  }
#if defined(WORDTOOLS_X86)
  if (engines::runs_here(engines::Id::sse2)) {
    all.push_back({"sse2", word_rule::Sse2::newline_mask, word_rule::Sse2::word_mask});
  }
  if (engines::runs_here(engines::Id::avx2)) {
    all.push_back({"avx2", word_rule::Avx2::newline_mask, word_rule::Avx2::word_mask});
  }
#endif
#if defined(WORDTOOLS_AVX512)
  if (engines::runs_here(engines::Id::avx512)) {
    all.push_back({"avx512", word_rule::Avx512::newline_mask, word_rule::Avx512::word_mask});
  }
#endif
#if defined(WORDTOOLS_NEON)
  all.push_back({"neon", word_rule::Neon::newline_mask, word_rule::Neon::word_mask});
#endif
  return only_the_engine_under_test(all, [](const Classifier& each) { return each.name; });
}
