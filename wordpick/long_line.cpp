// Writing a long line once its end has arrived (see long_line.h).
#include "long_line.h"

namespace wordpick {

LongLine long_line_for(const Selection& selection) {
  LongLine line;
  line.words.resize(selection.wanted.size());
  return line;
}

void put_long_line(LongLine& line, const Selection& selection, Output& out) {
  const std::size_t count = line.count + (line.capturing ? 1 : 0);
  for (std::size_t slot : selection.slot) {
    if (slot < count) {
      put(out, line.words[slot].data(), line.words[slot].size());
      put(out, ' ');
    }
  }
  put(out, '\n');
  for (auto& word : line.words) word.release();
  line.active = line.in_word = line.capturing = false;
  line.index = line.count = 0;
}

}  // namespace wordpick
