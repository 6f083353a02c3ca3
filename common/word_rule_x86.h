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
    std::uint64_t separated = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
      __m128i found = _mm_setzero_si128();
      for (const char separator : std::string_view(separators)) {
        found = _mm_or_si128(found, _mm_cmpeq_epi8(v, _mm_set1_epi8(separator)));
      }
      separated |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(found))} << (16 * i);
    }
    return ~separated;
  }
};

// The separator table of word_rule.h, once for each 16-byte lane of a vector of `lanes`.
template <std::size_t lanes>
struct LaneTables {
  alignas(64) unsigned char bytes[16 * lanes];
};

template <std::size_t lanes>
constexpr LaneTables<lanes> lane_tables() {
  LaneTables<lanes> tables{};
  for (std::size_t i = 0; i < 16 * lanes; ++i) tables.bytes[i] = separator_table.at[i % 16];
  return tables;
}

struct Avx2 {
  __attribute__((target(WORDTOOLS_AVX2_TARGET))) static std::uint64_t newline_mask(const char* block) {
    const __m256i newline = _mm256_set1_epi8('\n');
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    const auto low_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, newline)));
    const auto high_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, newline)));
    return (std::uint64_t{high_bits} << 32) | low_bits;
  }

  // One table lookup finds all four separators (word_rule.h says how).
  __attribute__((target(WORDTOOLS_AVX2_TARGET))) static std::uint64_t word_mask(const char* block) {
    static constexpr LaneTables<2> tables = lane_tables<2>();
    const __m256i table = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.bytes));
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
    static constexpr LaneTables<4> tables = lane_tables<4>();
    const __m512i bytes = _mm512_loadu_si512(block);
    return ~_mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(_mm512_load_si512(tables.bytes), bytes), bytes);
  }
};
#endif

}  // namespace word_rule
#endif
