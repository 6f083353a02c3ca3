// The word rule's classifiers for x86 vector instructions. Each is compiled for its engine's
// target string (targets.h), and only engines the processor runs call them.
#pragma once

#include "targets.h"
#include "word_rule.h"

#if defined(WORDTOOLS_X86)
#include <immintrin.h>
#if defined(WORDTOOLS_EMULATE_AVX512)
#include "avx512_emulated.h"
#endif

namespace word_rule {

struct Sse2 {
  __attribute__((target(WORDTOOLS_SSE2_TARGET))) static std::uint64_t newline_mask(const char* block) {
    const __m128i newline = _mm_set1_epi8('\n');
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
      mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, newline)))}
              << (16 * i);
    }
    return mask;
  }

  __attribute__((target(WORDTOOLS_SSE2_TARGET))) static std::uint64_t word_mask(const char* block) {
    std::uint64_t separators = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
      const __m128i blank =
          _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
      const __m128i line =
          _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
      separators |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_or_si128(blank, line)))}
                    << (16 * i);
    }
    return ~separators;
  }
};

struct Avx2 {
  __attribute__((target(WORDTOOLS_AVX2_TARGET))) static std::uint64_t newline_mask(const char* block) {
    const __m256i newline = _mm256_set1_epi8('\n');
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    const auto low_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, newline)));
    const auto high_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, newline)));
    return (std::uint64_t{high_bits} << 32) | low_bits;
  }

  // One table lookup finds all four separators: the table holds, at the low nibble of each
  // separator, the separator itself, so a byte is a separator exactly when the lookup returns it.
  // Bytes of 128 and above look up 0 and never match.
  __attribute__((target(WORDTOOLS_AVX2_TARGET))) static std::uint64_t word_mask(const char* block) {
    const __m256i table = _mm256_setr_epi8(' ', -128, -128, -128, -128, -128, -128, -128, -128, '\t', '\n',
                                           -128, -128, '\r', -128, -128, ' ', -128, -128, -128, -128, -128,
                                           -128, -128, -128, '\t', '\n', -128, -128, '\r', -128, -128);
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    const __m256i low_sep = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, low), low);
    const __m256i high_sep = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, high), high);
    const auto low_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(low_sep));
    const auto high_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(high_sep));
    return ~((std::uint64_t{high_bits} << 32) | low_bits);
  }
};

#if defined(WORDTOOLS_AVX512)
// A whole block in one register, and its masks straight from the comparisons.
struct Avx512 {
  __attribute__((target(WORDTOOLS_AVX512_TARGET))) static std::uint64_t newline_mask(const char* block) {
    return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(block), _mm512_set1_epi8('\n'));
  }

  // The table lookup of Avx2::word_mask, in each 16-byte lane.
  __attribute__((target(WORDTOOLS_AVX512_TARGET))) static std::uint64_t word_mask(const char* block) {
    struct Table {
      alignas(64) char bytes[64];
    };
    static constexpr Table table = [] {
      constexpr char lane[16] = {' ',  -128, -128, -128, -128, -128, -128, -128,
                                 -128, '\t', '\n', -128, -128, '\r', -128, -128};
      Table t{};
      for (std::size_t i = 0; i < 64; ++i) t.bytes[i] = lane[i % 16];
      return t;
    }();
    const __m512i bytes = _mm512_loadu_si512(block);
    return ~_mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(_mm512_load_si512(table.bytes), bytes), bytes);
  }
};
#endif

}  // namespace word_rule
#endif
