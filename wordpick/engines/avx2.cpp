// The line kernels for x86 processors with AVX2 but without BMI, as some virtual machines report them.
#include "targets.h"

#if defined(WORDTOOLS_X86)
#define WORDTOOLS_ENGINE avx2
#define WORDTOOLS_ENGINE_TARGET WORDTOOLS_AVX2_TARGET
#include "line_kernels.h"
#include "word_rule_x86.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

struct Isa : word_rule::Avx2 {
  static std::size_t nth_bit(std::uint64_t x, std::size_t rank) { return bits::nth_bit_by_clearing(x, rank); }
};

WORDTOOLS_ENGINE_END

const wordpick::Engine wordpick::avx2_engine = wordpick::avx2::engine<wordpick::avx2::Isa>(engines::Id::avx2);
#endif
