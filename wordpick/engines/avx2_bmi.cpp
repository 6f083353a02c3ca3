// The line kernels for x86 processors with AVX2 and BMI1/BMI2: a word start is found by its rank
// by clearing bits, as pdep takes a step per bit on some of them (avx2_deposit has it in one).
#include "line_engine.h"
#include "word_rule_x86.h"

#if defined(WORDTOOLS_X86)
WORDTOOLS_TARGET_REGION(WORDTOOLS_AVX2_BMI_TARGET)
namespace wordpick::avx2_bmi {

#include "line_kernels.h"

struct Isa : word_rule::Avx2 {
  static std::size_t nth_bit(std::uint64_t x, std::size_t rank) { return bits::nth_bit_by_clearing(x, rank); }
};

}  // namespace wordpick::avx2_bmi
WORDTOOLS_TARGET_REGION_END

const wordpick::Engine wordpick::avx2_bmi_engine =
    wordpick::avx2_bmi::engine<wordpick::avx2_bmi::Isa>(engines::Id::avx2_bmi);
#endif
