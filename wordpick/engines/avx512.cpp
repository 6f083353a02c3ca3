// The line kernels for x86 processors with AVX-512 and its byte compression (VBMI2): short lines
// are written a block at a time by compaction (kernels/compaction.h), their starts ranked within
// their lines in a register where columns are many (kernels/numbering.h); other lines as
// avx2_deposit writes them, with 64-byte classifiers.
#include "targets.h"

#if defined(WORDTOOLS_AVX512)
#define WORDTOOLS_ENGINE avx512
#define WORDTOOLS_ENGINE_TARGET WORDTOOLS_AVX512_TARGET
#include "deposit.h"
#include "line_kernels.h"
#include "word_rule_x86.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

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

  // Writes the bytes of the block that `bytes` chooses, in order, those that `spaces` marks as
  // spaces; returns the end of what it wrote. The register is stored whole, so up to 64 bytes
  // past the end are written too.
  static char* put_bytes(const char* from, std::uint64_t spaces, std::uint64_t bytes, char* to) {
    const __m512i data = _mm512_mask_mov_epi8(_mm512_loadu_si512(from), spaces, _mm512_set1_epi8(' '));
    _mm512_storeu_si512(to, _mm512_maskz_compress_epi8(bytes, data));
    return to + std::popcount(bytes);
  }

  // Byte-wise differences, in the compiler's own vector arithmetic.
  static __m512i minus(__m512i a, __m512i b) {
    using Bytes = char __attribute__((vector_size(64)));
    return (__m512i)((Bytes)a - (Bytes)b);
  }

  // The kept starts of a block's list of starts and newlines (`starts` and `ends` mark which
  // entries are which, in the block's order): entry i of the list is kept where it is a start
  // whose number within its line, counting from 0, has its bit set in `wanted`. The line that goes
  // on into the block had `before` words, up to 64, before it. All in one register, a byte an entry:
  // a start's rank among the starts is the number of starts before it, so entry i minus it is the
  // newlines before it, its line; newline j's entry minus j is the rank with which line j + 1
  // begins. A start's number is its rank less its line's first rank (less -before on the first
  // line), at most 95; from 64 on no column is wanted.
  static std::uint64_t kept_in_list(std::uint64_t wanted, std::uint64_t starts, std::uint64_t ends,
                                    std::uint64_t before) {
    const __m512i entry =
        _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43,
                        42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22,
                        21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i rank = _mm512_maskz_expand_epi8(starts, entry);
    const __m512i line = minus(entry, rank);
    const __m512i first_rank = minus(_mm512_maskz_compress_epi8(ends, entry), entry);
    const std::uint64_t later_lines = ~_mm512_cmpeq_epi8_mask(line, _mm512_set1_epi8(0));
    const __m512i line_begins =
        _mm512_mask_permutexvar_epi8(_mm512_set1_epi8(static_cast<char>(-static_cast<int>(before))),
                                     later_lines, minus(line, _mm512_set1_epi8(1)), first_rank);
    const __m512i number = minus(rank, line_begins);
    const std::uint64_t numbered = starts & _mm512_cmplt_epu8_mask(number, _mm512_set1_epi8(64));
    return _mm512_movepi8_mask(_mm512_maskz_permutexvar_epi8(numbered, number, _mm512_movm_epi8(wanted)));
  }
};
static_assert(compresses<Isa>, "avx512 writes short lines by compaction");
static_assert(ranks<Isa>, "avx512 ranks the starts of short lines in a register");
static_assert(masks_blocks<Isa>, "avx512 writes lines of any length a block at a time by masks");

WORDTOOLS_ENGINE_END

const wordpick::Engine wordpick::avx512_engine =
    wordpick::avx512::engine<wordpick::avx512::Isa>(engines::Id::avx512);
#endif
