// The line kernels for x86 processors with AVX2 and BMI1/BMI2: a word start is found by its rank
// by clearing bits, or with one pdep where the processor runs it in one step.
#include "line_engine.h"
#include "word_rule_x86.h"

#if defined(WORDTOOLS_X86)
WORDTOOLS_TARGET_REGION(WORDTOOLS_AVX2_BMI_TARGET)
namespace wordpick::avx2_bmi {

#include "line_kernels.h"

struct Isa : word_rule::Avx2 {
  static std::size_t nth_bit(std::uint64_t x, std::size_t rank) { return bits::nth_bit_by_clearing(x, rank); }
};

#if defined(WORDTOOLS_DEPOSIT)
// The same in one instruction, for processors that run pdep in one step (cpu::fast_deposit): a
// loop whose length varies from line to line ends in a mispredicted branch about once a line.
struct DepositIsa : word_rule::Avx2 {
  static std::size_t nth_bit(std::uint64_t x, std::size_t rank) {
    return static_cast<std::size_t>(std::countr_zero(_pdep_u64(std::uint64_t{1} << rank, x)));
  }
};
#endif

}  // namespace wordpick::avx2_bmi
WORDTOOLS_TARGET_REGION_END

const wordpick::Engine wordpick::avx2_bmi_engine =
    wordpick::avx2_bmi::engine<wordpick::avx2_bmi::Isa>(engines::Id::avx2_bmi);
#if defined(WORDTOOLS_DEPOSIT)
const wordpick::Engine wordpick::avx2_deposit_engine =
    wordpick::avx2_bmi::engine<wordpick::avx2_bmi::DepositIsa>(engines::Id::avx2_deposit);
#endif
#endif
