// The counter for x86 processors with AVX2.
#include "targets.h"

#if defined(WORDTOOLS_X86)
#define WORDTOOLS_ENGINE avx2
#define WORDTOOLS_ENGINE_TARGET WORDTOOLS_AVX2_TARGET
#include "count_kernels.h"
#include "word_rule_x86.h"

const wordtally::Engine wordtally::avx2_engine = wordtally::avx2::engine<word_rule::Avx2>(engines::Id::avx2);
#endif
