// The word rule both programs share: a word is a maximal run of bytes other than space, tab and
// carriage return. The carriage return separates words so that CRLF text splits like LF text.
// Every other byte, NUL and 128-255 included, is an ordinary word byte. The newline never reaches
// a word: the line readers split on it first.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace word_rule {

inline constexpr char delimiters[] = " \t\r";

constexpr bool is_delimiter(unsigned char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The fast scans look at input 64 bytes at a time: bit i of a mask stands for byte i of a block.
// The word mask marks word bytes, those that are neither delimiters nor newlines.
inline constexpr std::size_t block_size = 64;

// The references every vector version is tested against.
inline std::uint64_t newline_mask_scalar(const char* block) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < block_size; ++i) mask |= std::uint64_t{block[i] == '\n'} << i;
  return mask;
}

inline std::uint64_t word_mask_scalar(const char* block) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < block_size; ++i) {
    const auto c = static_cast<unsigned char>(block[i]);
    mask |= std::uint64_t{c != '\n' && !is_delimiter(c)} << i;
  }
  return mask;
}

#if defined(__x86_64__)
// SSE2 is part of every x86-64 processor, so these need no run-time check.
inline std::uint64_t newline_mask_sse2(const char* block) {
  const __m128i newline = _mm_set1_epi8('\n');
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
    mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, newline)))}
            << (16 * i);
  }
  return mask;
}

inline std::uint64_t word_mask_sse2(const char* block) {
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

__attribute__((target("avx2"))) inline std::uint64_t newline_mask_avx2(const char* block) {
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
__attribute__((target("avx2"))) inline std::uint64_t word_mask_avx2(const char* block) {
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

inline bool cpu_has_avx2() { return __builtin_cpu_supports("avx2"); }
#endif

}  // namespace word_rule
