// Generated text for the tests that hold two scans equal: bytes drawn so that delimiters,
// newlines, NUL, high bytes and near-delimiters (vertical tab, form feed) all turn up often.
#pragma once

#include <cstddef>
#include <random>
#include <string>

inline std::string random_text(std::mt19937& rng, std::size_t max_size, bool newlines) {
  static constexpr char alphabet[] = {' ', ' ', '\t', '\r', 'a', 'b', '\0', '\v', '\f', '\x80', '\xff', '\n'};
  const std::size_t choices = newlines ? sizeof alphabet : sizeof alphabet - 1;
  std::string text(std::uniform_int_distribution<std::size_t>(0, max_size)(rng), ' ');
  // Runs of one byte make long words and long gaps, which cross the 64-byte block edges.
  std::uniform_int_distribution<std::size_t> pick(0, choices - 1), run(1, 40);
  for (std::size_t i = 0; i < text.size();) {
    const char c = alphabet[pick(rng)];
    for (std::size_t n = run(rng) % 3 == 0 ? run(rng) : 1; n > 0 && i < text.size(); --n) text[i++] = c;
  }
  return text;
}
