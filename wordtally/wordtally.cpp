// wordtally: prints how many whitespace-separated words the first input line has.
#include "wordtally.h"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "fdio.h"
#include "word_rule.h"

int GetNumWords(const std::string& s, const char* delims) {
  const std::string set(delims);
  std::uint64_t count = 0;
  std::string::size_type pos = 0;
  for (;;) {
    const auto start = s.find_first_not_of(set, pos);
    if (start == std::string::npos) break;
    const auto end = s.find_first_of(set, start);
    ++count;
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

namespace wordtally {
namespace {

enum ExitStatus : int { exit_ok = 0, exit_failure = 1 };

[[noreturn]] void fail(ExitStatus status, std::string_view message, int error = 0) {
  fdio::report(message, error);
  std::exit(status);
}

constexpr std::size_t chunk_capacity = std::size_t{128} * 1024;

// Counts the word starts of one 64-byte block: word bytes whose predecessor is not a word byte.
// Masks that include the first newline are cut there.
[[gnu::always_inline]] inline void count_block(Tally& tally, std::uint64_t newline, std::uint64_t word,
                                               std::size_t offset) {
  if (newline != 0) {
    const int first = std::countr_zero(newline);
    word &= (std::uint64_t{1} << first) - 1;
    tally.line_ended = true;
    tally.used = offset + static_cast<std::size_t>(first) + 1;
  }
  const std::uint64_t starts = word & ~((word << 1) | std::uint64_t{tally.in_word});
  tally.words += static_cast<std::uint64_t>(std::popcount(starts));
  tally.in_word = (word >> 63) != 0;
}

template <std::uint64_t (*newline_mask)(const char*), std::uint64_t (*word_mask)(const char*)>
[[gnu::always_inline]] inline void count_chunk(Tally& tally, const char* chunk, std::size_t size) {
  std::size_t offset = 0;
  for (; offset + word_rule::block_size <= size && !tally.line_ended; offset += word_rule::block_size) {
    count_block(tally, newline_mask(chunk + offset), word_mask(chunk + offset), offset);
  }
  if (offset == size || tally.line_ended) return;
  // The bytes after the last whole block, padded with blanks; the blanks end no word early, as
  // the state of the last real byte is restored afterwards.
  char block[word_rule::block_size];
  std::memset(block, ' ', sizeof block);
  std::memcpy(block, chunk + offset, size - offset);
  count_block(tally, newline_mask(block), word_mask(block), offset);
  if (!tally.line_ended)
    tally.in_word = !word_rule::is_delimiter(static_cast<unsigned char>(chunk[size - 1]));
}

#if defined(WORD_RULE_SSE2)
__attribute__((target(WORDTOOLS_SSE2_TARGET))) void count_chunk_sse2(Tally& tally, const char* chunk,
                                                                     std::size_t size) {
  count_chunk<word_rule::newline_mask_sse2, word_rule::word_mask_sse2>(tally, chunk, size);
}
#endif

#if defined(WORD_RULE_AVX2)
__attribute__((target(WORDTOOLS_AVX2_TARGET))) void count_chunk_avx2(Tally& tally, const char* chunk,
                                                                     std::size_t size) {
  count_chunk<word_rule::newline_mask_avx2, word_rule::word_mask_avx2>(tally, chunk, size);
}
#endif

#if defined(WORD_RULE_NEON)
void count_chunk_neon(Tally& tally, const char* chunk, std::size_t size) {
  count_chunk<word_rule::newline_mask_neon, word_rule::word_mask_neon>(tally, chunk, size);
}
#endif

void count_chunk_plain(Tally& tally, const char* chunk, std::size_t size) {
  count_chunk<word_rule::newline_mask_scalar, word_rule::word_mask_scalar>(tally, chunk, size);
}

void count_chunk_portable(Tally& tally, const char* chunk, std::size_t size) {
  count_chunk<word_rule::newline_mask_portable, word_rule::word_mask_portable>(tally, chunk, size);
}

constexpr Engine built[] = {
#if defined(WORD_RULE_AVX2)
    {engines::Id::avx2, count_chunk_avx2},
#endif
#if defined(WORD_RULE_SSE2)
    {engines::Id::sse2, count_chunk_sse2},
#endif
#if defined(WORD_RULE_NEON)
    {engines::Id::neon, count_chunk_neon},
#endif
    {engines::Id::portable, count_chunk_portable}, {engines::Id::plain, count_chunk_plain},
};

}  // namespace

std::span<const Engine> all_engines() { return built; }

const Engine& fastest_engine() { return engines::fastest(all_engines()); }

namespace {

// Counts the words of the first line of `in` in constant memory, however long the line, and
// leaves a seekable `in` just past its newline.
std::uint64_t count_first_line(int in) {
  std::vector<char> chunk(chunk_capacity);
  const auto count_chunk = fastest_engine().count_chunk;
  Tally tally{0, false, false, 0};
  for (;;) {
    const ssize_t n = fdio::read_some(in, chunk.data(), chunk.size());
    if (n < 0) fail(exit_failure, "wordtally: read error", errno);
    if (n == 0) return tally.words;
    const auto size = static_cast<std::size_t>(n);
    count_chunk(tally, chunk.data(), size);
    if (tally.line_ended) {
      fdio::give_back(in, size - tally.used);
      return tally.words;
    }
  }
}

}  // namespace
}  // namespace wordtally

int main() {
  using namespace wordtally;
  try {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text - 1, count_first_line(STDIN_FILENO));
    *result.ptr = '\n';
    if (!fdio::write_all(STDOUT_FILENO, text, static_cast<std::size_t>(result.ptr + 1 - text))) {
      fail(exit_failure, "wordtally: write error", errno);
    }
    if (!fdio::close_output(STDOUT_FILENO)) fail(exit_failure, "wordtally: write error", errno);
    return exit_ok;
  } catch (const std::bad_alloc&) {
    fail(exit_failure, "out of memory");
  }
}
