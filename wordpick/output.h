// The output buffer. The line loop writes lines straight into it while the room check says they
// fit, and through put() near its end; it goes out in one write per block read, always before
// the next read, so that no line's output waits on input that may not come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace wordpick {

struct Output {
  int fd;
  std::unique_ptr<char[]> bytes;
  std::size_t size;
  std::size_t used;
  // Where set, each write is timed with it and its ticks add up in `waited`: a write into a full
  // pipe waits for the reader, which is no part of what a strategy costs.
  std::uint64_t (*clock)() = nullptr;
  std::uint64_t waited = 0;
};

// Writes what the buffer holds; a write error ends the program.
void flush(Output& out);

// Puts bytes that may not fit: flushes first, and writes them directly if the buffer is too small.
void put_past_room(Output& out, const char* data, std::size_t size);

inline void put(Output& out, const char* data, std::size_t size) {
  if (size > out.size - out.used) return put_past_room(out, data, size);
  std::memcpy(out.bytes.get() + out.used, data, size);
  out.used += size;
}

inline void put(Output& out, char c) {
  if (out.used == out.size) flush(out);
  out.bytes[out.used++] = c;
}

// Words are copied in pieces of this many bytes, which may reach past the word's end; where words
// run longer, in pieces of `long_word`, which take one copy and no branch for more of them.
inline constexpr std::size_t short_word = 16;
inline constexpr std::size_t long_word = 32;

// Where the lines from `begin` on stop being certain to fit in `room` bytes of output: the lines
// whose newline lies before it do. A line's distinct words, each with a space, fit in the line
// and its newline; no word is written more than `repeats` times; a line adds its newline; and a
// copy may write `short_word` bytes past the end. So n bytes of input need at most
// (repeats + 1) * n + short_word bytes. Dividing, rather than multiplying, cannot overflow where
// size_t has 32 bits.
inline std::size_t room_ends(std::size_t begin, std::size_t repeats, std::size_t room) {
  return room > short_word ? begin + (room - short_word) / (repeats + 1) : begin;
}

// Copies a word in pieces of `piece` bytes: most words take one, with no loop to enter, and no
// call is made, so the line loop keeps its state in registers. Up to `piece` bytes past the word's
// end are read, from the input buffer's padding at worst, and written, into the room the room
// check leaves (all of them for the empty word of a column a line lacks).
template <std::size_t piece = short_word>
[[gnu::always_inline]] inline void copy_word(char* to, const char* from, std::size_t size) {
  std::memcpy(to, from, piece);
  if (size > piece) [[unlikely]] {
    for (std::size_t done = piece; done < size; done += piece) std::memcpy(to + done, from + done, piece);
  }
}

// Writes a word and its space, or nothing for an empty word, without a branch on which; returns
// the end of what it wrote.
template <std::size_t piece = short_word>
[[gnu::always_inline]] inline char* put_word(char* to, const char* word, std::size_t size) {
  copy_word<piece>(to, word, size);
  to[size] = ' ';
  return to + size + std::size_t{size != 0};
}

// The same for a word known to have bytes, as every word found in a line has.
template <std::size_t piece = short_word>
[[gnu::always_inline]] inline char* put_found_word(char* to, const char* word, std::size_t size) {
  copy_word<piece>(to, word, size);
  to[size] = ' ';
  return to + size + 1;
}

}  // namespace wordpick
