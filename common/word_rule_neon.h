// The word rule's classifiers for NEON, part of every AArch64 processor, so the NEON engine needs
// no run-time check. NEON has no movemask: each lane keeps the bit of its position within 8
// bytes, and three pairwise additions fold 64 lanes into 64 bits, byte i of the block landing on
// bit i.
#pragma once

#include "targets.h"
#include "word_rule.h"

#if defined(WORDTOOLS_NEON)
#include <arm_neon.h>

namespace word_rule {

struct Neon {
  static std::uint64_t bits(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d) {
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t ab = vpaddq_u8(vandq_u8(a, weights), vandq_u8(b, weights));
    const uint8x16_t cd = vpaddq_u8(vandq_u8(c, weights), vandq_u8(d, weights));
    const uint8x16_t abcd = vpaddq_u8(ab, cd);
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(abcd, abcd)), 0);
  }

  static uint8x16_t load(const char* bytes) { return vld1q_u8(reinterpret_cast<const std::uint8_t*>(bytes)); }

  static std::uint64_t newline_mask(const char* block) {
    const uint8x16_t newline = vdupq_n_u8('\n');
    return bits(vceqq_u8(load(block), newline), vceqq_u8(load(block + 16), newline),
                vceqq_u8(load(block + 32), newline), vceqq_u8(load(block + 48), newline));
  }

  // The table lookup of the AVX2 version (word_rule.h says how), by the low nibble alone.
  static uint8x16_t separators(uint8x16_t v) {
    const uint8x16_t table = vld1q_u8(separator_table.at);
    return vceqq_u8(vqtbl1q_u8(table, vandq_u8(v, vdupq_n_u8(0x0f))), v);
  }

  static std::uint64_t word_mask(const char* block) {
    return ~bits(separators(load(block)), separators(load(block + 16)), separators(load(block + 32)),
                 separators(load(block + 48)));
  }
};

}  // namespace word_rule
#endif
