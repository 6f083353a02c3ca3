// The line kernels for x86 processors with SSE2.
#include "targets.h"

#if defined(WORDTOOLS_X86)
// Must come before the includes: the kernel headers open their regions under this name.
#define WORDTOOLS_ENGINE sse2
#define WORDTOOLS_ENGINE_TARGET WORDTOOLS_SSE2_TARGET
#include "line_kernels.h"
#include "word_rule_x86.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

struct Isa : word_rule::Sse2 {
  // The kernels count `rank` from zero: for x = 0b10110, rank 1 gives offset 2.
  static std::size_t nth_bit(std::uint64_t x, std::size_t rank) { return bits::nth_bit_by_clearing(x, rank); }
};

WORDTOOLS_ENGINE_END

const wordpick::Engine wordpick::sse2_engine = wordpick::sse2::engine<wordpick::sse2::Isa>(engines::Id::sse2);
#endif
