// The line kernels for AArch64 processors, all of which have NEON.
#include "line_engine.h"
#include "word_rule_neon.h"

#if defined(WORDTOOLS_NEON)
namespace wordpick::neon {

#include "line_kernels.h"

struct Isa : word_rule::Neon {
  static std::size_t nth_bit(std::uint64_t x, std::size_t rank) { return bits::nth_bit_by_clearing(x, rank); }
};

}  // namespace wordpick::neon

const wordpick::Engine wordpick::neon_engine = wordpick::neon::engine<wordpick::neon::Isa>(engines::Id::neon);
#endif
