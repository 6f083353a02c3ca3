// The word rule both programs share: a word is a maximal run of bytes other than space, tab and
// carriage return. The carriage return separates words so that CRLF text splits like LF text.
// Every other byte, NUL and 128-255 included, is an ordinary word byte. The newline never reaches
// a word: the line readers split on it first.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engines.h"

// The vector classifiers are compiled for their engines' target strings, and only engines that
// the processor runs (engines::runs_here) call them.
#if defined(WORDTOOLS_X86)
#define WORD_RULE_SSE2 1
#define WORD_RULE_AVX2 1
#include <immintrin.h>
#endif
#if defined(WORDTOOLS_NEON)
#define WORD_RULE_NEON 1
#include <arm_neon.h>
#endif

namespace word_rule {

inline constexpr char delimiters[] = " \t\r";

constexpr bool is_delimiter(unsigned char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The fast scans look at input 64 bytes at a time: bit i of a mask stands for byte i of a block.
// The word mask marks word bytes, those that are neither delimiters nor newlines.
inline constexpr std::size_t block_size = 64;

// The references every other version is tested against.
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

// Eight bytes at a time in a 64-bit integer, for processors without a vector path. Each byte
// is tested exactly (no carry crosses a byte), and the loads put byte i of the block in bits
// 8i to 8i+7 whatever the byte order, so the masks come out the same on big-endian machines.
namespace portable {

inline constexpr std::uint64_t low_bits = 0x7f7f7f7f7f7f7f7f;
inline constexpr std::uint64_t high_bits = 0x8080808080808080;

inline std::uint64_t load(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

constexpr std::uint64_t broadcast(char c) { return 0x0101010101010101 * static_cast<unsigned char>(c); }

// The high bit of every byte of `word` that is not `c`.
constexpr std::uint64_t differs(std::uint64_t word, char c) {
  const std::uint64_t x = word ^ broadcast(c);
  return (((x & low_bits) + low_bits) | x) & high_bits;
}

// Moves the high bit of byte i to bit i: the multiplier's terms land on distinct bits, so no
// carry disturbs the top byte.
constexpr std::uint64_t gather(std::uint64_t high) { return ((high >> 7) * 0x0102040810204080) >> 56; }

}  // namespace portable

inline std::uint64_t newline_mask_portable(const char* block) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < block_size / 8; ++i) {
    const std::uint64_t word = portable::load(block + 8 * i);
    mask |= portable::gather(~portable::differs(word, '\n') & portable::high_bits) << (8 * i);
  }
  return mask;
}

inline std::uint64_t word_mask_portable(const char* block) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < block_size / 8; ++i) {
    const std::uint64_t word = portable::load(block + 8 * i);
    const std::uint64_t word_bytes = portable::differs(word, ' ') & portable::differs(word, '\t') &
                                     portable::differs(word, '\r') & portable::differs(word, '\n');
    mask |= portable::gather(word_bytes) << (8 * i);
  }
  return mask;
}

#if defined(WORD_RULE_SSE2)
__attribute__((target(WORDTOOLS_SSE2_TARGET))) inline std::uint64_t newline_mask_sse2(const char* block) {
  const __m128i newline = _mm_set1_epi8('\n');
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
    mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, newline)))}
            << (16 * i);
  }
  return mask;
}

__attribute__((target(WORDTOOLS_SSE2_TARGET))) inline std::uint64_t word_mask_sse2(const char* block) {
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
#endif

#if defined(WORD_RULE_AVX2)
__attribute__((target(WORDTOOLS_AVX2_TARGET))) inline std::uint64_t newline_mask_avx2(const char* block) {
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
__attribute__((target(WORDTOOLS_AVX2_TARGET))) inline std::uint64_t word_mask_avx2(const char* block) {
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
#endif

#if defined(WORD_RULE_NEON)
// NEON is part of every AArch64 processor, so these need no run-time check. NEON has no
// movemask: each lane keeps the bit of its position within 8 bytes, and three pairwise additions
// fold 64 lanes into 64 bits, byte i of the block landing on bit i.
inline std::uint64_t neon_bits(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d) {
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t ab = vpaddq_u8(vandq_u8(a, weights), vandq_u8(b, weights));
  const uint8x16_t cd = vpaddq_u8(vandq_u8(c, weights), vandq_u8(d, weights));
  const uint8x16_t abcd = vpaddq_u8(ab, cd);
  return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(abcd, abcd)), 0);
}

inline uint8x16_t neon_load(const char* bytes) {
  return vld1q_u8(reinterpret_cast<const std::uint8_t*>(bytes));
}

inline std::uint64_t newline_mask_neon(const char* block) {
  const uint8x16_t newline = vdupq_n_u8('\n');
  return neon_bits(vceqq_u8(neon_load(block), newline), vceqq_u8(neon_load(block + 16), newline),
                   vceqq_u8(neon_load(block + 32), newline), vceqq_u8(neon_load(block + 48), newline));
}

// The table lookup of the AVX2 version: at the low nibble of each separator the table holds the
// separator itself, elsewhere 0x80, which no byte with that low nibble equals.
inline uint8x16_t neon_separators(uint8x16_t v) {
  const uint8x16_t table = {' ',  0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                            0x80, '\t', '\n', 0x80, 0x80, '\r', 0x80, 0x80};
  return vceqq_u8(vqtbl1q_u8(table, vandq_u8(v, vdupq_n_u8(0x0f))), v);
}

inline std::uint64_t word_mask_neon(const char* block) {
  return ~neon_bits(neon_separators(neon_load(block)), neon_separators(neon_load(block + 16)),
                    neon_separators(neon_load(block + 32)), neon_separators(neon_load(block + 48)));
}
#endif

}  // namespace word_rule
