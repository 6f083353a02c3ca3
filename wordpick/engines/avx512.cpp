// The line kernels for x86 processors with AVX-512 and its byte compression (VBMI2): short lines
// are written a block at a time by compaction (kernels/compaction.h); other lines as avx2_deposit
// writes them, with 64-byte classifiers.
#include "line_engine.h"
#include "word_rule_x86.h"

#if defined(WORDTOOLS_AVX512)
WORDTOOLS_TARGET_REGION(WORDTOOLS_AVX512_TARGET)
namespace wordpick::avx512 {

#include "deposit.h"
#include "line_kernels.h"

struct Isa : word_rule::Avx512, Deposit {
  static constexpr Compress compress = Compress::by_vector;

  // Writes the slots of the block that `spaces` and `bytes` choose, in order, where slot 2i is a
  // space and slot 2i+1 byte i; returns the end of what it wrote. Each half of the 128 slots is
  // compressed in a register and stored whole, so up to 64 bytes past the end are written too
  // (compressing straight to memory is slow on some processors).
  static char* put_slots(const char* from, std::uint64_t spaces, std::uint64_t bytes, char* to) {
    constexpr std::uint64_t odd = 0xAAAAAAAAAAAAAAAA;
    // Slot k of each half takes byte k / 2 of its half of the block (the odd slots are used).
    const __m512i low_half =
        _mm512_set_epi8(31, 31, 30, 30, 29, 29, 28, 28, 27, 27, 26, 26, 25, 25, 24, 24, 23, 23, 22, 22, 21,
                        21, 20, 20, 19, 19, 18, 18, 17, 17, 16, 16, 15, 15, 14, 14, 13, 13, 12, 12, 11, 11,
                        10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0);
    const __m512i high_half = _mm512_set_epi8(63, 63, 62, 62, 61, 61, 60, 60, 59, 59, 58, 58, 57, 57, 56, 56,
                                              55, 55, 54, 54, 53, 53, 52, 52, 51, 51, 50, 50, 49, 49, 48, 48,
                                              47, 47, 46, 46, 45, 45, 44, 44, 43, 43, 42, 42, 41, 41, 40, 40,
                                              39, 39, 38, 38, 37, 37, 36, 36, 35, 35, 34, 34, 33, 33, 32, 32);
    const __m512i data = _mm512_loadu_si512(from);
    const __m512i blanks = _mm512_set1_epi8(' ');
    const __m512i low = _mm512_mask_permutexvar_epi8(blanks, odd, low_half, data);
    const __m512i high = _mm512_mask_permutexvar_epi8(blanks, odd, high_half, data);
    const Slots keep = slots(spaces, bytes);
    _mm512_storeu_si512(to, _mm512_maskz_compress_epi8(keep.low, low));
    to += std::popcount(keep.low);
    _mm512_storeu_si512(to, _mm512_maskz_compress_epi8(keep.high, high));
    return to + std::popcount(keep.high);
  }
};
static_assert(compresses<Isa>, "avx512 writes short lines by compaction");

}  // namespace wordpick::avx512
WORDTOOLS_TARGET_REGION_END

const wordpick::Engine wordpick::avx512_engine =
    wordpick::avx512::engine<wordpick::avx512::Isa>(engines::Id::avx512);
#endif
