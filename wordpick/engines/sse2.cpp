// The line kernels for x86 processors with SSE2.
#include "line_engine.h"
#include "word_rule_x86.h"

#if defined(WORDTOOLS_X86)
WORDTOOLS_TARGET_REGION(WORDTOOLS_SSE2_TARGET)
namespace wordpick::sse2 {

#include "line_kernels.h"

struct Isa : word_rule::Sse2 {
  static std::size_t nth_bit(std::uint64_t x, std::size_t rank) { return bits::nth_bit_by_clearing(x, rank); }
};

}  // namespace wordpick::sse2
WORDTOOLS_TARGET_REGION_END

const wordpick::Engine wordpick::sse2_engine = wordpick::sse2::engine<wordpick::sse2::Isa>(engines::Id::sse2);
#endif
