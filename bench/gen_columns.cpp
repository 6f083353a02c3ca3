// Deterministic benchmark input: the same bytes on every machine for the same arguments.
//   gen_columns lines N   N lines of 5 to 15 words from a 5,000-word vocabulary, single spaces
//   gen_columns line BYTES  one line of short words, about BYTES long, no newline until the end
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// splitmix64: tiny, and unlike the standard distributions it gives the same numbers everywhere.
std::uint64_t next(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

std::uint64_t between(std::uint64_t& state, std::uint64_t low, std::uint64_t high) {
  return low + next(state) % (high - low + 1);
}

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
  if (argc != 3 || (std::strcmp(argv[1], "lines") != 0 && std::strcmp(argv[1], "line") != 0)) {
    std::fputs("usage: gen_columns lines COUNT | line BYTES\n", stderr);
    return 2;
  }
  const std::uint64_t amount = std::strtoull(argv[2], nullptr, 10);
  std::uint64_t state = 20261213;
  const auto words = vocabulary(state);
  std::string out;
  const auto drain = [&out](bool force) {
    if (force || out.size() > (1 << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  };
  if (std::strcmp(argv[1], "lines") == 0) {
    for (std::uint64_t line = 0; line < amount; ++line) {
      const std::uint64_t count = between(state, 5, 15);
      for (std::uint64_t i = 0; i < count; ++i) {
        if (i > 0) out += ' ';
        out += words[between(state, 0, words.size() - 1)];
      }
      out += '\n';
      drain(false);
    }
  } else {
    for (std::uint64_t written = 0; written < amount;) {
      const auto& word = words[between(state, 0, words.size() - 1)];
      out += word;
      out += ' ';
      written += word.size() + 1;
      drain(false);
    }
    out += '\n';
  }
  drain(true);
  return 0;
}
