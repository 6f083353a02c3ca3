// The line kernels for x86 processors with AVX2 and BMI1/BMI2: a word start is found by its rank
// by clearing bits, as pdep takes a step per bit on some of them (avx2_deposit has it in one).
#include "targets.h"

#if defined(WORDTOOLS_X86)
#define WORDTOOLS_ENGINE avx2_bmi
#define WORDTOOLS_ENGINE_TARGET WORDTOOLS_AVX2_BMI_TARGET
#include "line_kernels.h"
#include "word_rule_x86.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

struct Isa : word_rule::Avx2 {
  static std::size_t nth_bit(std::uint64_t x, std::size_t rank) { return bits::nth_bit_by_clearing(x, rank); }
};

WORDTOOLS_ENGINE_END

const wordpick::Engine wordpick::avx2_bmi_engine =
    wordpick::avx2_bmi::engine<wordpick::avx2_bmi::Isa>(engines::Id::avx2_bmi);
#endif
