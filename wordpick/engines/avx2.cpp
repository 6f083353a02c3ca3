// The line kernels for x86 processors with AVX2 but without BMI, as some virtual machines report them.
#include "line_engine.h"
#include "word_rule_x86.h"

#if defined(WORDTOOLS_X86)
WORDTOOLS_TARGET_REGION(WORDTOOLS_AVX2_TARGET)
namespace wordpick::avx2 {

#include "line_kernels.h"

struct Isa : word_rule::Avx2 {
  static std::size_t nth_bit(std::uint64_t x, std::size_t rank) { return bits::nth_bit_by_clearing(x, rank); }
};

}  // namespace wordpick::avx2
WORDTOOLS_TARGET_REGION_END

const wordpick::Engine wordpick::avx2_engine = wordpick::avx2::engine<wordpick::avx2::Isa>(engines::Id::avx2);
#endif
