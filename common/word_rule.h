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

// The fast scans classify input 64 bytes at a time; bit i of a mask stands for byte i.
inline constexpr std::size_t block_size = 64;

struct BlockMasks {
  std::uint64_t newline;  // the byte is '\n'
  std::uint64_t word;     // the byte belongs to a word: neither a delimiter nor '\n'
};

// The reference every vector classifier is tested against.
inline BlockMasks classify_scalar(const char* block) {
  BlockMasks masks{0, 0};
  for (std::size_t i = 0; i < block_size; ++i) {
    const auto c = static_cast<unsigned char>(block[i]);
    masks.newline |= std::uint64_t{c == '\n'} << i;
    masks.word |= std::uint64_t{c != '\n' && !is_delimiter(c)} << i;
  }
  return masks;
}

#if defined(__x86_64__)
// SSE2 is part of every x86-64 processor, so this needs no run-time check.
inline BlockMasks classify_sse2(const char* block) {
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i cr = _mm_set1_epi8('\r');
  BlockMasks masks{0, 0};
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
    const __m128i is_newline = _mm_cmpeq_epi8(v, newline);
    const __m128i is_blank =
        _mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, cr)));
    const auto nl_bits = static_cast<std::uint16_t>(_mm_movemask_epi8(is_newline));
    const auto sep_bits = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_or_si128(is_newline, is_blank)));
    masks.newline |= std::uint64_t{nl_bits} << (16 * i);
    masks.word |= std::uint64_t{sep_bits} << (16 * i);
  }
  masks.word = ~masks.word;
  return masks;
}

__attribute__((target("avx2"))) inline BlockMasks classify_avx2(const char* block) {
  const __m256i newline = _mm256_set1_epi8('\n');
  const __m256i space = _mm256_set1_epi8(' ');
  const __m256i tab = _mm256_set1_epi8('\t');
  const __m256i cr = _mm256_set1_epi8('\r');
  BlockMasks masks{0, 0};
  for (int i = 0; i < 2; ++i) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * i));
    const __m256i is_newline = _mm256_cmpeq_epi8(v, newline);
    const __m256i is_blank = _mm256_or_si256(
        _mm256_cmpeq_epi8(v, space), _mm256_or_si256(_mm256_cmpeq_epi8(v, tab), _mm256_cmpeq_epi8(v, cr)));
    const auto nl_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(is_newline));
    const auto sep_bits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(is_newline, is_blank)));
    masks.newline |= std::uint64_t{nl_bits} << (32 * i);
    masks.word |= std::uint64_t{sep_bits} << (32 * i);
  }
  masks.word = ~masks.word;
  return masks;
}

inline bool cpu_has_avx2() { return __builtin_cpu_supports("avx2"); }
#endif

}  // namespace word_rule
