// The counter for AArch64 processors, all of which have NEON.
#include "targets.h"

#if defined(WORDTOOLS_NEON)
#define WORDTOOLS_ENGINE neon
#include "count_kernels.h"
#include "word_rule_neon.h"

const wordtally::Engine wordtally::neon_engine = wordtally::neon::engine<word_rule::Neon>(engines::Id::neon);
#endif
