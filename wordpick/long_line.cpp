// Writing a long line once its end has arrived (see long_line.h).
#include "long_line.h"

namespace wordpick {

LongLine long_line_for(const Selection& selection) {
  LongLine line;
  line.end.resize(selection.wanted.size());
  return line;
}

void put_long_line(LongLine& line, const Selection& selection, Output& out) {
  if (line.capturing) held_word_ends(line);  // the line ended inside it
  // A short word is copied in 16-byte pieces, without a call, while the buffer has room for them;
  // the loop keeps its state in locals, which the copies cannot touch.
  constexpr std::size_t short_size = 4 * short_word;
  const std::size_t count = line.count;
  const std::size_t* const ends = line.end.data();
  const char* const held = line.words.data();
  char* const buffer = out.bytes.get();
  char* const roomy_end =
      buffer + (out.size > short_size + short_word ? out.size - short_size - short_word : 0);
  char* to = buffer + out.used;
  for (std::size_t slot : selection.slot) {
    if (slot >= count) continue;
    const std::size_t begin = slot == 0 ? 0 : ends[slot - 1];
    const std::size_t size = ends[slot] - begin;
    if (size <= short_size && to < roomy_end) {
      to = put_word(to, held + begin, size);
    } else {
      out.used = static_cast<std::size_t>(to - buffer);
      put(out, held + begin, size);
      put(out, ' ');
      to = buffer + out.used;
    }
  }
  out.used = static_cast<std::size_t>(to - buffer);
  put(out, '\n');
  line.words.clear();
  line.active = line.in_word = line.capturing = false;
  line.index = line.count = 0;
}

}  // namespace wordpick
