// The line kernels for x86 processors with AVX2 and BMI1/BMI2 that run pdep in one step
// (cpu::fast_deposit): a word start is found by its rank with one pdep, and very short lines with
// more than one column are written by compaction, eight slots at a time.
#include "targets.h"

#if defined(WORDTOOLS_DEPOSIT)
#define WORDTOOLS_ENGINE avx2_deposit
#define WORDTOOLS_ENGINE_TARGET WORDTOOLS_AVX2_BMI_TARGET
#include "deposit.h"
#include "line_kernels.h"
#include "word_rule_x86.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

struct Isa : word_rule::Avx2, Deposit {
  static constexpr Compress compress = Compress::by_table;

  // For each 8-bit mask, the places of its set bits, packed low; the rest take no byte.
  struct Shuffles {
    std::uint64_t of[256];
  };
  static constexpr Shuffles shuffles = [] {
    Shuffles table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
      std::uint64_t entry = 0;
      unsigned packed = 0;
      for (unsigned bit = 0; bit < 8; ++bit) {
        if (((mask >> bit) & 1) != 0) entry |= std::uint64_t{bit} << (8 * packed++);
      }
      for (; packed < 8; ++packed) entry |= std::uint64_t{0x80} << (8 * packed);
      table.of[mask] = entry;
    }
    return table;
  }();

  // Writes the slots of 16 that `keep` chooses, two groups of 8 through one shuffle.
  static char* put_sixteen(__m128i slots, unsigned keep, char* to) {
    constexpr std::uint64_t second_group = 0x0808080808080808;
    const __m128i shuffle = _mm_set_epi64x(static_cast<long long>(shuffles.of[keep >> 8] | second_group),
                                           static_cast<long long>(shuffles.of[keep & 0xff]));
    const __m128i packed = _mm_shuffle_epi8(slots, shuffle);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), packed);
    to += std::popcount(keep & 0xff);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_unpackhi_epi64(packed, packed));
    return to + std::popcount(keep >> 8);
  }

  // As avx512's put_slots, with the slots laid out 16 at a time and compressed 8 at a time; up to
  // 8 bytes past the end are written too.
  static char* put_slots(const char* from, std::uint64_t spaces, std::uint64_t bytes, char* to) {
    const Slots chosen = slots(spaces, bytes);
    const std::uint64_t keep[2] = {chosen.low, chosen.high};
    const __m128i blanks = _mm_set1_epi8(' ');
    for (std::size_t quarter = 0; quarter < 4; ++quarter) {
      const __m128i data = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * quarter));
      const std::uint64_t slots = keep[quarter / 2] >> (32 * (quarter % 2));
      to = put_sixteen(_mm_unpacklo_epi8(blanks, data), static_cast<unsigned>(slots & 0xffff), to);
      to = put_sixteen(_mm_unpackhi_epi8(blanks, data), static_cast<unsigned>((slots >> 16) & 0xffff), to);
    }
    return to;
  }

  // As avx512's put_bytes, eight bytes at a time through the same table; up to 8 bytes past the
  // end are written too. Every tab and carriage return is made a space, not only those `spaces`
  // marks: the only ones chosen are among those.
  static char* put_bytes(const char* from, std::uint64_t, std::uint64_t bytes, char* to) {
    const __m256i blanks = _mm256_set1_epi8(' ');
    for (std::size_t half = 0; half < 2; ++half) {
      __m256i data = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32 * half));
      const __m256i other_blanks = _mm256_or_si256(_mm256_cmpeq_epi8(data, _mm256_set1_epi8('\t')),
                                                   _mm256_cmpeq_epi8(data, _mm256_set1_epi8('\r')));
      data = _mm256_blendv_epi8(data, blanks, other_blanks);
      const std::uint64_t chosen = bytes >> (32 * half);
      to = put_sixteen(_mm256_castsi256_si128(data), static_cast<unsigned>(chosen & 0xffff), to);
      to = put_sixteen(_mm256_extracti128_si256(data, 1), static_cast<unsigned>((chosen >> 16) & 0xffff), to);
    }
    return to;
  }
};
static_assert(compresses<Isa>, "avx2_deposit writes short lines by compaction");
static_assert(masks_blocks<Isa>, "avx2_deposit writes lines of any length a block at a time by masks");

WORDTOOLS_ENGINE_END

const wordpick::Engine wordpick::avx2_deposit_engine =
    wordpick::avx2_deposit::engine<wordpick::avx2_deposit::Isa>(engines::Id::avx2_deposit);
#endif
