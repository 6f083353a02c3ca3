// The counter's streaming count: the same bytes cut into random chunks must give the count of
// the first line, by every counter, as the plain GetNumWords has it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "count_engine.h"
#include "engines_under_test.h"
#include "word_rule.h"
#include "wordtally.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::uint32_t cuts = data[0] * 2654435761u;  // where the chunks end, from the first byte
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t newline = text.find('\n');
  const auto expected =
      static_cast<std::uint64_t>(GetNumWords(text.substr(0, newline), word_rule::delimiters));

  static const auto engines_here = wordtally_engines();
  for (const auto& engine : engines_here) {
    wordtally::Tally tally{0, false, false, 0};
    std::size_t pos = 0;
    std::uint32_t state = cuts;
    while (pos < text.size() && !tally.line_ended) {
      state = state * 1103515245u + 12345u;
      const std::size_t chunk = std::min<std::size_t>(1 + (state >> 16) % 150, text.size() - pos);
      const std::string piece = text.substr(pos, chunk);  // exactly the chunk, nothing to read past
      engine.count_chunk(tally, piece.data(), piece.size());
      if (tally.line_ended && pos + tally.used != newline + 1) std::abort();
      pos += chunk;
    }
    if (tally.words != expected || tally.line_ended != (newline != std::string::npos)) std::abort();
  }
  return 0;
}
