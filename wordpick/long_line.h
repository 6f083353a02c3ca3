// A line longer than half the input buffer is taken in pieces as they arrive, and only its wanted
// words are kept: memory grows with the words the output needs, not with the line. The engines
// feed it (line_kernels.h); this is its state, and the writing of it once its end has come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "held_bytes.h"
#include "output.h"
#include "selection.h"

namespace wordpick {

struct LongLine {
  bool active = false;
  bool in_word = false;          // the last byte taken is a word byte
  bool capturing = false;        // and it belongs to wanted word `count`, which goes on
  std::uint64_t index = 0;       // how many words have started: a line of gigabytes may have
                                 // more than a 32-bit count holds
  std::size_t count = 0;         // how many wanted words are complete
  HeldBytes words;               // the wanted words taken so far, one after another, in one store
                                 // that the next long line reuses
  std::vector<std::size_t> end;  // where each complete one ends in it, by place in Selection::wanted
};

// Takes the bytes of wanted word `line.count`, which goes on.
inline void hold(LongLine& line, const char* bytes, std::size_t size) { line.words.append(bytes, size); }

// Wanted word `line.count` is complete.
inline void held_word_ends(LongLine& line) { line.end[line.count++] = line.words.size(); }

LongLine long_line_for(const Selection& selection);

// Writes a long line's selected words once its end has arrived, and makes ready for the next one.
void put_long_line(LongLine& line, const Selection& selection, Output& out);

}  // namespace wordpick
