// Deterministic benchmark input: the same bytes on every machine for the same arguments.
//   gen_columns lines N     N lines of 5 to 15 words from a 5,000-word vocabulary, single spaces
//   gen_columns crlf N      the same, with CRLF line ends
//   gen_columns narrow N    N lines of 1 to 3 words of 1 to 6 bytes
//   gen_columns pairs N     N lines of always two words of 1 to 9 letters
//   gen_columns few N       N lines of 1 to 3 words of 1 to 9 letters, with another seed
//   gen_columns tabbed N    N lines of a word, a tab and a number up to 999999
//   gen_columns keyed N     N lines of a 2 to 8 letter word, a space and a number
//   gen_columns table N     N lines of 60,000 words of 1 to 8 letters, as wide data tables have
//   gen_columns wide N      N lines of 30 numbers
//   gen_columns aligned N   N lines laid out like `ps aux`: padded columns, runs of spaces
//   gen_columns line BYTES  one line of short words, about BYTES long, no newline until the end
//   gen_columns word BYTES  one line: "a ", a word of BYTES bytes, " c"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "splitmix.h"

namespace {

std::vector<std::string> vocabulary(std::uint64_t& state) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<std::string> words(5000);
  for (auto& word : words) {
    word.resize(between(state, 1, 12));
    for (auto& c : word) c = letters[between(state, 0, sizeof letters - 2)];
  }
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  static const char* const shapes[] = {"lines", "crlf",  "narrow", "wide",   "aligned", "line",
                                       "word",  "pairs", "few",    "tabbed", "keyed",   "table"};
  const bool known = argc == 3 && std::any_of(std::begin(shapes), std::end(shapes), [&](const char* shape) {
                       return std::strcmp(argv[1], shape) == 0;
                     });
  if (!known) {
    std::fputs(
        "usage: gen_columns lines|crlf|narrow|pairs|few|tabbed|keyed|wide|aligned|table COUNT | line|word "
        "BYTES\n",
        stderr);
    return 2;
  }
  const std::string shape = argv[1];
  const std::uint64_t amount = std::strtoull(argv[2], nullptr, 10);
  // Each narrow shape has a seed of its own, so that no one file is what the code is tuned to.
  std::uint64_t state = shape == "few" ? 7 : shape == "tabbed" ? 11 : shape == "keyed" ? 13 : 20261213;
  const auto words = vocabulary(state);
  std::string out;
  const auto drain = [&out](bool force) {
    if (force || out.size() > (1 << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  };
  const auto letters = [&state](std::uint64_t low, std::uint64_t high) {
    std::string word(between(state, low, high), ' ');
    for (auto& c : word) c = static_cast<char>('a' + between(state, 0, 25));
    return word;
  };
  const auto pad = [&out](const std::string& text, std::size_t width, bool left) {
    const std::string fill(text.size() < width ? width - text.size() : 0, ' ');
    out += left ? text + fill : fill + text;
  };
  if (shape == "line") {
    for (std::uint64_t written = 0; written < amount;) {
      const auto& word = words[between(state, 0, words.size() - 1)];
      out += word;
      out += ' ';
      written += word.size() + 1;
      drain(false);
    }
    out += '\n';
  } else if (shape == "word") {
    out = "a ";
    for (std::uint64_t left = amount; left > 0;) {
      const std::uint64_t piece = std::min<std::uint64_t>(left, 1 << 20);
      out.append(piece, 'b');
      left -= piece;
      drain(true);
    }
    out = " c\n";
  } else {
    for (std::uint64_t line = 0; line < amount; ++line) {
      if (shape == "pairs" || shape == "few") {
        for (std::uint64_t i = 0, count = shape == "pairs" ? 2 : between(state, 1, 3); i < count; ++i) {
          if (i > 0) out += ' ';
          out += letters(1, 9);
        }
      } else if (shape == "tabbed") {
        out += letters(1, 9) + '\t' + std::to_string(between(state, 0, 999999));
      } else if (shape == "keyed") {
        out += letters(2, 8) + ' ' + std::to_string(between(state, 0, 99999));
      } else if (shape == "table") {
        for (int i = 0; i < 60000; ++i) {
          if (i > 0) out += ' ';
          out += letters(1, 8);
        }
      } else if (shape == "narrow") {
        for (std::uint64_t i = 0, count = between(state, 1, 3); i < count; ++i) {
          if (i > 0) out += ' ';
          out += words[between(state, 0, words.size() - 1)].substr(0, 6);
        }
      } else if (shape == "wide") {
        for (int i = 0; i < 30; ++i) {
          if (i > 0) out += ' ';
          out += std::to_string(between(state, 0, 99999));
        }
      } else if (shape == "aligned") {
        pad(words[between(state, 0, 40)], 9, true);
        pad(std::to_string(between(state, 1, 99999)), 7, false);
        out += "  0.0  0.1";
        pad(std::to_string(between(state, 1000, 9999999)), 9, false);
        pad(std::to_string(between(state, 100, 999999)), 7, false);
        out += " ?        Ss   Dec12   0:00 ";
        for (std::uint64_t i = 0, count = between(state, 1, 4); i < count; ++i) {
          out += ' ';
          out += words[between(state, 0, words.size() - 1)];
        }
      } else {
        for (std::uint64_t i = 0, count = between(state, 5, 15); i < count; ++i) {
          if (i > 0) out += ' ';
          out += words[between(state, 0, words.size() - 1)];
        }
        if (shape == "crlf") out += '\r';
      }
      out += '\n';
      drain(false);
    }
  }
  drain(true);
  return 0;
}
