// The word rule both programs share: a word is a maximal run of bytes other than space, tab and
// carriage return. The carriage return separates words so that CRLF text splits like LF text.
// Every other byte, NUL and 128-255 included, is an ordinary word byte. The newline never reaches
// a word: the line readers split on it first.
//
// The scans classify input a block at a time into bit masks. The classifiers of every instruction
// set sit beside the plain ones here and in word_rule_x86.h and word_rule_neon.h; the plain ones
// are the reference the others are tested against.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace word_rule {

// The rule, written once: every classifier below and beside this file is made from these.
inline constexpr char delimiters[] = " \t\r";
// What ends a word inside a block: a delimiter, or the newline that ends its line.
inline constexpr char separators[] = " \t\r\n";

// Whether `c` is one of `set`: a comparison a byte, which the compiler unrolls for these sets.
constexpr bool is_one_of(std::string_view set, unsigned char c) {
  for (const char each : set) {
    if (c == static_cast<unsigned char>(each)) return true;
  }
  return false;
}

constexpr bool is_delimiter(unsigned char c) { return is_one_of(delimiters, c); }

// The vector classifiers find every separator of 16 bytes with one table lookup by each byte's
// low nibble: the table holds each separator at its own low nibble and `none` elsewhere, so a
// byte is a separator exactly when the lookup gives it back. That holds because no two
// separators share a low nibble and every separator is below 0x80 (a lookup of a byte from 0x80
// up gives 0 on x86, never that byte), and because `none` is 0x80, the only byte it could be
// taken for, whose nibble 0 holds the space: where the lookup masks the nibble first (NEON), the
// byte 0x80 looks up ' ', not itself.
struct NibbleTable {
  static constexpr unsigned char none = 0x80;
  unsigned char at[16];
};

consteval NibbleTable separator_nibbles() {
  NibbleTable table{};
  for (unsigned char& entry : table.at) entry = NibbleTable::none;
  for (const char separator : std::string_view(separators)) {
    const auto byte = static_cast<unsigned char>(separator);
    if (byte >= 0x80 || table.at[byte & 0x0f] != NibbleTable::none) {
      throw "each separator needs a low nibble of its own, below 0x80, for the lookup tables";
    }
    table.at[byte & 0x0f] = byte;
  }
  return table;
}
inline constexpr NibbleTable separator_table = separator_nibbles();
static_assert(separator_table.at[NibbleTable::none & 0x0f] != NibbleTable::none,
              "the byte 0x80 must not look itself up");

// Bit i of a block's mask stands for byte i of the block. The word mask marks word bytes, those
// that are neither delimiters nor newlines.
inline constexpr std::size_t block_size = 64;

// A byte at a time.
struct Plain {
  static std::uint64_t newline_mask(const char* block) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < block_size; ++i) mask |= std::uint64_t{block[i] == '\n'} << i;
    return mask;
  }

  static std::uint64_t word_mask(const char* block) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < block_size; ++i) {
      const auto c = static_cast<unsigned char>(block[i]);
      mask |= std::uint64_t{std::string_view(separators).find(static_cast<char>(c)) == std::string_view::npos}
              << i;
    }
    return mask;
  }
};

// Eight bytes at a time in a 64-bit integer, for processors without a vector engine. Each byte
// is tested exactly (no carry crosses a byte), and the loads put byte i of the block in bits
// 8i to 8i+7 whatever the byte order, so the masks come out the same on big-endian machines.
struct Portable {
  static constexpr std::uint64_t low_bits = 0x7f7f7f7f7f7f7f7f;
  static constexpr std::uint64_t high_bits = 0x8080808080808080;

  static std::uint64_t load(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
  }

  static constexpr std::uint64_t broadcast(char c) {
    return 0x0101010101010101 * static_cast<unsigned char>(c);
  }

  // The high bit of every byte of `word` that is not `c`.
  static constexpr std::uint64_t differs(std::uint64_t word, char c) {
    const std::uint64_t x = word ^ broadcast(c);
    return (((x & low_bits) + low_bits) | x) & high_bits;
  }

  // Moves the high bit of byte i to bit i: the multiplier's terms land on distinct bits, so no
  // carry disturbs the top byte.
  static constexpr std::uint64_t gather(std::uint64_t high) {
    return ((high >> 7) * 0x0102040810204080) >> 56;
  }

  static std::uint64_t newline_mask(const char* block) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < block_size / 8; ++i) {
      const std::uint64_t word = load(block + 8 * i);
      mask |= gather(~differs(word, '\n') & high_bits) << (8 * i);
    }
    return mask;
  }

  static std::uint64_t word_mask(const char* block) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < block_size / 8; ++i) {
      const std::uint64_t word = load(block + 8 * i);
      std::uint64_t word_bytes = high_bits;
      for (const char separator : std::string_view(separators)) word_bytes &= differs(word, separator);
      mask |= gather(word_bytes) << (8 * i);
    }
    return mask;
  }
};

}  // namespace word_rule
