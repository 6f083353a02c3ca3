// Every block classifier this build has beside the byte-at-a-time ones: the portable one on every
// processor, and the vector ones this processor runs. The unit tests and the fuzzer hold them equal.
#pragma once

#include <cstdint>
#include <vector>

#include "word_rule.h"

struct Classifier {
  const char* name;
  std::uint64_t (*newline_mask)(const char*);
  std::uint64_t (*word_mask)(const char*);
};

inline std::vector<Classifier> classifiers() {
  std::vector<Classifier> all{{"portable", word_rule::newline_mask_portable, word_rule::word_mask_portable}};
#if defined(WORD_RULE_SSE2)
  if (engines::runs_here(engines::Id::sse2))
    all.push_back({"sse2", word_rule::newline_mask_sse2, word_rule::word_mask_sse2});
#endif
#if defined(WORD_RULE_AVX2)
  if (engines::runs_here(engines::Id::avx2))
    all.push_back({"avx2", word_rule::newline_mask_avx2, word_rule::word_mask_avx2});
#endif
#if defined(WORD_RULE_NEON)
  all.push_back({"neon", word_rule::newline_mask_neon, word_rule::word_mask_neon});
#endif
  return all;
}
