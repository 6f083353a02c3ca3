// The counter for x86 processors with SSE2.
#include "targets.h"

#if defined(WORDTOOLS_X86)
#define WORDTOOLS_ENGINE sse2
#define WORDTOOLS_ENGINE_TARGET WORDTOOLS_SSE2_TARGET
#include "count_kernels.h"
#include "word_rule_x86.h"

const wordtally::Engine wordtally::sse2_engine = wordtally::sse2::engine<word_rule::Sse2>(engines::Id::sse2);
#endif
