// The walk over the newline bitmap, and the loop that writes a line at a time with a strategy.
#ifndef WORDPICK_KERNELS_WALK_H
#define WORDPICK_KERNELS_WALK_H

#include "kernels/base.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

// Where the walk over the newline bitmap stands: the next line starts at `begin`, and `pending`
// holds the newlines of bitmap word `index` not yet walked past.
struct Walk {
  std::size_t begin;
  std::size_t index;
  std::uint64_t pending;
};

// Why the line loop stopped: at a line that reaches its limit, after an empty line, or at a line
// whose first window cannot settle its words.
enum class Stop { limit, empty_line, past_window };

// Writes the lines whose newline lies before `limit` with `Strategy`, a line at a time, and stops
// at the first line whose first window cannot settle it, or just past an empty line. A newline is marked at
// `limit` or after it, so the walk needs no other bound. The loop over lines is a function of its
// own that makes no call, so that the rarer paths around it do not take the registers it needs: a
// spilled variable here costs as much as the work.
template <class Isa, class Strategy, std::size_t steps>
[[gnu::noinline]] Stop pick_lines_before(const ColumnPlan& plan, LineWords& line,
                                         const std::uint64_t* newlines, std::size_t limit, Walk& walk,
                                         char*& out) {
  std::size_t begin = walk.begin;
  std::size_t index = walk.index;
  std::uint64_t pending = walk.pending;
  char* to = out;
  // Read once here: the writes through `to` could otherwise make every line read it again.
  const std::size_t first_column = plan.wanted[0];
  Stop stop;
  for (;;) {
    // Whether the next line ends in this bitmap word or the next is as good as random where lines
    // are short, so that step is taken with masks; the bitmap has words to spare past its end.
    // Lines longer than a block may end one word further on as often as not, and take two.
    // Longer lines end one to four words on, by how long each is: the first of those four words
    // that holds a newline is found at once, with no branch and no chain of steps.
    if constexpr (steps == newline_words_ahead) {
      const std::size_t past1 = newlines[index + 1] == 0;
      const std::size_t past2 = past1 & std::size_t{newlines[index + 2] == 0};
      const std::size_t past3 = past2 & std::size_t{newlines[index + 3] == 0};
      const std::size_t skip = 1 + past1 + past2 + past3;
      const std::uint64_t step = 0 - std::uint64_t{pending == 0};
      pending = (pending & ~step) | (newlines[index + skip] & step);
      index += skip & static_cast<std::size_t>(step);
    } else {
      for (std::size_t step_count = 0; step_count < steps; ++step_count) {
        const std::uint64_t step = 0 - std::uint64_t{pending == 0};
        pending = (pending & ~step) | (newlines[index + 1] & step);
        index += step & 1;
      }
    }
    while (pending == 0) pending = newlines[++index];
    const std::size_t newline = index * block + static_cast<std::size_t>(std::countr_zero(pending));
    if (newline >= limit) {
      stop = Stop::limit;
      break;
    }
    if (newline == begin) {
      begin = newline + 1;
      pending &= pending - 1;
      stop = Stop::empty_line;
      break;
    }
    // path: a line tried
    if (!Strategy::template put_line<Isa>(plan, line, first_column, begin, newline, to)) [[unlikely]] {
      stop = Stop::past_window;
      break;
    }
    begin = newline + 1;
    pending &= pending - 1;
  }
  walk = {begin, index, pending};
  out = to;
  return stop;
}

// Where the walk stands after the lines before `begin`: at the first newline from there on. A
// newline is marked at the end of what has arrived, so there is one.
inline Walk walk_from(const std::uint64_t* newlines, std::size_t begin) {
  std::size_t index = begin / block;
  std::uint64_t pending = newlines[index] & bits::at_or_above(begin % block);
  while (pending == 0) pending = newlines[++index];
  return {begin, index, pending};
}

// The end of the last line that ends in [begin, limit), or `begin` if none does.
inline std::size_t lines_end(const std::uint64_t* newlines, std::size_t begin, std::size_t limit) {
  if (limit <= begin) return begin;
  for (std::size_t index = (limit - 1) / block;; --index) {
    std::uint64_t here = newlines[index];
    if (index == (limit - 1) / block) here &= bits::low(limit - index * block);
    if (index == begin / block) here &= bits::at_or_above(begin % block);
    if (here != 0) return index * block + block - static_cast<std::size_t>(std::countl_zero(here));
    if (index == begin / block) return begin;
  }
}

// The blocks a loop that goes a block at a time takes: those that hold the complete lines from
// `begin` to before `limit`. `end` is just past the last of those lines (`begin` where there is
// none); of the first and the last block, only the bytes `first_keep` and `last_keep` mark belong
// to them.
struct LineBlocks {
  std::size_t end;
  const char* first;
  const char* last;
  std::uint64_t first_keep;
  std::uint64_t last_keep;
};

inline LineBlocks line_blocks(const char* bytes, const std::uint64_t* newlines, std::size_t begin,
                              std::size_t limit) {
  const std::size_t end = lines_end(newlines, begin, limit);
  if (end == begin) return {begin, nullptr, nullptr, 0, 0};
  const char* const last = bytes + (end - 1) / block * block;
  return {end, bytes + begin / block * block, last, bits::at_or_above(begin % block),
          bits::low(end - static_cast<std::size_t>(last - bytes))};
}

// Where the walk goes on after such a loop stopped in the block `here`: just past the empty line
// at the lowest bit of `empty`, or at `end` where it met none.
inline Stop block_loop_stop(const char* bytes, const std::uint64_t* newlines, const char* here,
                            std::uint64_t empty, std::size_t end, Walk& walk) {
  if (empty != 0) {
    walk = walk_from(newlines, static_cast<std::size_t>(here - bytes) +
                                   static_cast<std::size_t>(std::countr_zero(empty)) + 1);
    return Stop::empty_line;
  }
  walk = walk_from(newlines, end);
  return Stop::limit;
}

// How long the lines from `from` on are, judged from up to 4 KiB of them. With more than two to a
// block they are short: settling a block at a time then costs less than looking at each line's
// first window, and the more so the shorter they are, whereas on longer lines reading all of each
// costs more. With one to two blocks to a line, a line ends one bitmap word on or two as often as
// not, and the walk to the next newline takes both steps without a branch; shorter lines never
// need the second step; longer ones look four words ahead at once, and only lines longer than
// that branch. (doc/decisions.md, "The walk's line lengths", has what each measured.) Lines of 32 to 64 bytes
// (`up_to_a_block`) take the walk of other lines here; only compaction tells them apart.
inline LineLength line_length(const std::uint64_t* newlines, std::size_t from, std::size_t end) {
  constexpr std::size_t sample = 64;  // bitmap words
  const std::size_t first = from / block;
  const std::size_t last = std::min(end / block, first + sample);
  std::size_t count = 0;
  for (std::size_t index = first; index < last; ++index) {
    count += static_cast<std::size_t>(std::popcount(newlines[index]));
  }
  const std::size_t blocks = last - first;
  return count > 2 * blocks                      ? LineLength::short_lines
         : count >= blocks && blocks > 0         ? LineLength::up_to_a_block
         : count < blocks && 2 * count >= blocks ? LineLength::one_to_two_blocks
                                                 : LineLength::other;
}

// A loop over lines: a function that writes the lines whose newline lies before `limit`, from
// where `walk` stands, and says why it stopped. Each strategy has one, pick_lines_before or its own.
using LineLoop = Stop (*)(const ColumnPlan& plan, LineWords& line, const std::uint64_t* newlines,
                          std::size_t limit, Walk& walk, char*& out);

// The line loop for `Strategy` on lines of that length.
template <class Isa, class Strategy>
LineLoop line_loop(LineLength length) {
  return length == LineLength::one_to_two_blocks ? pick_lines_before<Isa, Strategy, 2>
         : length == LineLength::other           ? pick_lines_before<Isa, Strategy, newline_words_ahead>
                                                 : pick_lines_before<Isa, Strategy, 1>;
}

WORDTOOLS_ENGINE_END
#endif  // WORDPICK_KERNELS_WALK_H
