// The line kernels for AArch64 processors, all of which have NEON.
#include "targets.h"

#if defined(WORDTOOLS_NEON)
#define WORDTOOLS_ENGINE neon
#include "line_kernels.h"
#include "word_rule_neon.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

struct Isa : word_rule::Neon {
  static std::size_t nth_bit(std::uint64_t x, std::size_t rank) { return bits::nth_bit_by_clearing(x, rank); }
};

WORDTOOLS_ENGINE_END

const wordpick::Engine wordpick::neon_engine = wordpick::neon::engine<wordpick::neon::Isa>(engines::Id::neon);
#endif
