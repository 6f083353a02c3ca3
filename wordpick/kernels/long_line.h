// Taking a line longer than half the buffer in pieces, keeping only its wanted words.
#ifndef WORDPICK_KERNELS_LONG_LINE_H
#define WORDPICK_KERNELS_LONG_LINE_H

#include "kernels/base.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

// The end of the run of word bytes that starts at `pos`, or `to` if it reaches that far.
template <class Isa>
[[gnu::always_inline]] inline std::size_t word_end(const char* bytes, std::size_t pos, std::size_t to) {
  for (;; pos += block) {
    // The bytes past `to` are cut off: they may not have arrived, or even been written.
    const std::size_t left = std::min(to - pos, block);
    const std::uint64_t other = ~Isa::word_mask(bytes + pos) & bits::low(left);
    if (other != 0) return pos + static_cast<std::size_t>(std::countr_zero(other));
    if (left < block || pos + block == to) return to;
  }
}

// Takes the piece [pos, to) of a long line, which holds no newline, keeping the bytes of the
// wanted words. A window in which no wanted word starts costs one popcount, the wanted words
// that start and end in a window are taken from its one mask, and once the last wanted word is
// complete the rest of the line is not looked at.
template <class Isa>
void feed_long_line(LongLine& line, const Selection& selection, const char* bytes, std::size_t pos,
                    std::size_t to) {
  const std::size_t wanted_count = selection.wanted.size();
  while (pos < to && line.count < wanted_count) {
    if (line.capturing) {
      const std::size_t end = word_end<Isa>(bytes, pos, to);
      hold(line, bytes + pos, end - pos);
      if (end == to) return;
      line.capturing = line.in_word = false;
      held_word_ends(line);
      pos = end;
      continue;
    }
    const std::size_t left = std::min(to - pos, block);
    const std::uint64_t word = Isa::word_mask(bytes + pos) & bits::low(left);
    const std::uint64_t starts = bits::word_starts(word, std::uint64_t{line.in_word});
    const auto here = static_cast<std::size_t>(std::popcount(starts));
    const std::uint64_t first = line.index;  // the index of the first word that starts here
    std::uint64_t next = selection.wanted[line.count];
    if (next >= first + here) {
      line.index = first + here;
      line.in_word = ((word >> (left - 1)) & 1) != 0;
      pos += left;
      continue;
    }
    // The words that start and end in the window are copied in 16-byte pieces into room made
    // for all of them at once; the loop keeps its state in locals, which the copies cannot touch.
    char* const store = line.words.reserve(left);
    const std::size_t held = line.words.size();
    const std::size_t* const wanted = selection.wanted.data();
    std::size_t* const ends = line.end.data();
    std::size_t count = line.count;
    std::size_t taken = 0;
    std::uint64_t left_starts = starts;  // from the start of the last word taken here on
    std::uint64_t rank = first;          // the index of the word at the lowest bit of left_starts
    for (;;) {
      const std::size_t offset = Isa::nth_bit(left_starts, static_cast<std::size_t>(next - rank));
      left_starts &= bits::at_or_above(offset);
      rank = next;
      const auto length = static_cast<std::size_t>(std::countr_zero(~(word >> offset)));
      if (offset + length == left) {  // the word reaches the end of the window, and may go on
        line.index = next + 1;
        line.capturing = line.in_word = true;
        break;
      }
      copy_word(store + taken, bytes + pos + offset, length);
      taken += length;
      ends[count++] = held + taken;
      if (count == wanted_count) break;
      next = wanted[count];
      if (next >= first + here) break;
    }
    line.words.commit(taken);
    line.count = count;
    if (count == wanted_count) return;
    if (line.capturing) {
      pos += static_cast<std::size_t>(std::countr_zero(left_starts));
    } else {
      line.index = first + here;
      line.in_word = ((word >> (left - 1)) & 1) != 0;
      pos += left;
    }
  }
}

WORDTOOLS_ENGINE_END
#endif  // WORDPICK_KERNELS_LONG_LINE_H
