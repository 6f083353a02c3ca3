// The counter for x86 processors with SSE2.
#include "count_engine.h"
#include "word_rule_x86.h"

#if defined(WORDTOOLS_X86)
WORDTOOLS_TARGET_REGION(WORDTOOLS_SSE2_TARGET)
namespace wordtally::sse2 {

#include "count_kernels.h"

}  // namespace wordtally::sse2
WORDTOOLS_TARGET_REGION_END

const wordtally::Engine wordtally::sse2_engine = wordtally::sse2::engine<word_rule::Sse2>(engines::Id::sse2);
#endif
