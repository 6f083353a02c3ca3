// The counter for x86 processors with AVX2.
#include "count_engine.h"
#include "word_rule_x86.h"

#if defined(WORDTOOLS_X86)
WORDTOOLS_TARGET_REGION(WORDTOOLS_AVX2_TARGET)
namespace wordtally::avx2 {

#include "count_kernels.h"

}  // namespace wordtally::avx2
WORDTOOLS_TARGET_REGION_END

const wordtally::Engine wordtally::avx2_engine = wordtally::avx2::engine<word_rule::Avx2>(engines::Id::avx2);
#endif
