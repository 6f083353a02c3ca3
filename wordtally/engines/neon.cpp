// The counter for AArch64 processors, all of which have NEON.
#include "count_engine.h"
#include "word_rule_neon.h"

#if defined(WORDTOOLS_NEON)
namespace wordtally::neon {

#include "count_kernels.h"

}  // namespace wordtally::neon

const wordtally::Engine wordtally::neon_engine = wordtally::neon::engine<word_rule::Neon>(engines::Id::neon);
#endif
