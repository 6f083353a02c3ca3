// The line loop's kernels, written once over an instruction-set traits type `Isa` (its block
// classifiers `newline_mask` and `word_mask`, and `nth_bit`, which finds a word start by rank).
//
// Each file in engines/ includes this one inside its engine's namespace and target region, so that
// every function here is compiled for that engine's instructions and named apart from the other
// engines' copies: nothing built for AVX2 can become the one copy of an inline function that the
// linker keeps for everyone. So it includes nothing itself (line_engine.h brings what it uses, before
// the region opens); functions of other headers that it calls are compiled for every processor,
// and inlined here into the engine's code.
#pragma once

constexpr std::size_t block = word_rule::block_size;

// Marks the newlines among the bytes [from, to) that have just arrived. Whole blocks are marked,
// and scans read up to a block past any byte they look at, so the padding after `to` is zeroed
// first: no decision ever rests on a byte that was never written.
template <class Isa>
void mark_newlines(Input& in, std::size_t from, std::size_t to) {
  const std::size_t blocks_end = (to + block - 1) / block;
  std::memset(in.bytes.get() + to, 0, padding);
  for (std::size_t index = from / block; index < blocks_end; ++index) {
    in.newline[index] = Isa::newline_mask(in.bytes.get() + index * block);
  }
}

// The offset of the start of word `wanted` among the starts `left`, whose lowest is that of word
// `rank`; both then move past it. Where the columns are a range, as most long lists are, it is
// the lowest start left, and costs two instructions.
template <class Isa>
[[gnu::always_inline]] inline std::size_t next_start(std::uint64_t& left, std::size_t& rank,
                                                     std::size_t wanted) {
  std::size_t offset;
  if (wanted == rank) {
    offset = static_cast<std::size_t>(std::countr_zero(left));
    left &= left - 1;
  } else {
    offset = Isa::nth_bit(left, wanted - rank);
    left &= bits::at_or_above(offset) << 1;
  }
  rank = wanted + 1;
  return offset;
}

// Finds the wanted words of the line [pos, newline), 64 bytes at a time, and returns how many of
// them the line has: a window in which no wanted word starts costs one popcount. The scan stops
// at the last wanted word, since the words after it cannot change the output. The spans of the
// words the line lacks are left as they were. Where many words of a window are wanted (`dense`),
// each is ranked among the starts left after the one before it, so that finding them by clearing
// bits costs a step per word rather than one per word before it.
template <class Isa, bool dense = false>
[[gnu::always_inline]] inline std::size_t find_words(const LineScan& scan, std::size_t pos,
                                                     std::size_t newline) {
  std::size_t count = 0;
  std::size_t index = 0;
  std::uint64_t carry = 0;  // the byte before the window is a word byte
  for (; pos < newline && scan.wanted[count] != no_column; pos += block) {
    // Bytes past the newline are cut off; at least one byte is left.
    const std::uint64_t bytes = Isa::word_mask(scan.bytes + pos) & bits::low(std::min(newline - pos, block));
    const std::uint64_t starts = bits::word_starts(bytes, carry);
    carry = bytes >> (block - 1);
    const auto here = static_cast<std::size_t>(std::popcount(starts));
    std::uint64_t left = starts;  // the starts past the last word found in this window
    std::size_t rank = index;     // the index of the word that starts at the lowest bit of `left`
    for (; scan.wanted[count] < index + here; ++count) {
      std::size_t offset;
      if constexpr (dense) {
        offset = next_start<Isa>(left, rank, scan.wanted[count]);
      } else {
        offset = Isa::nth_bit(left, scan.wanted[count] - rank);
      }
      const auto length = static_cast<std::size_t>(std::countr_zero(~(bytes >> offset)));
      std::size_t end = pos + offset + length;
      // A word that reaches the end of the window may go on past it, up to the newline at most.
      if (offset + length == block) {
        std::uint64_t more;
        while ((more = Isa::word_mask(scan.bytes + end)) == ~std::uint64_t{0}) end += block;
        end += static_cast<std::size_t>(std::countr_zero(~more));
      }
      scan.found[count] = {pos + offset, end};
    }
    index += here;
  }
  return count;
}

// Writes the wanted words of the line [pos, newline) as find_words finds them, each with its
// space, and then the newline, where the arguments name each column once and in the line's order:
// no span is kept and no argument looked up, so a word costs a few steps, however many there are.
template <class Isa>
[[gnu::always_inline]] inline char* put_words_as_found(const LineScan& scan, std::size_t pos,
                                                       std::size_t newline, char* to) {
  const std::size_t* wanted = scan.wanted;
  std::size_t index = 0;
  std::uint64_t carry = 0;  // the byte before the window is a word byte
  for (; pos < newline && *wanted != no_column; pos += block) {
    const std::uint64_t bytes = Isa::word_mask(scan.bytes + pos) & bits::low(std::min(newline - pos, block));
    std::uint64_t left = bits::word_starts(bytes, carry);  // the starts of the words not yet passed
    carry = bytes >> (block - 1);
    const auto here = static_cast<std::size_t>(std::popcount(left));
    std::size_t rank = index;  // the index of the word that starts at the lowest bit of `left`
    for (; *wanted < index + here; ++wanted) {
      const std::size_t offset = next_start<Isa>(left, rank, *wanted);
      auto length = static_cast<std::size_t>(std::countr_zero(~(bytes >> offset)));
      // A word that reaches the end of the window may go on past it, up to the newline at most.
      if (offset + length == block) [[unlikely]] {
        const char* end = scan.bytes + pos + block;
        std::uint64_t more;
        while ((more = Isa::word_mask(end)) == ~std::uint64_t{0}) end += block;
        length = static_cast<std::size_t>(end - (scan.bytes + pos + offset)) +
                 static_cast<std::size_t>(std::countr_zero(~more));
      }
      to = put_found_word(to, scan.bytes + pos + offset, length);
    }
    index += here;
  }
  *to++ = '\n';
  return to;
}

// The word bytes among the first 64 of a line of `length` bytes; those past its end are cut off.
template <class Isa>
[[gnu::always_inline]] inline std::uint64_t first_window(const char* line, std::size_t length) {
  return Isa::word_mask(line) & bits::low(std::min(length, block));
}

// The word of a window `bytes` that starts at the lowest bit of `starts`, found with masks rather
// than conditions, which compilers may turn back into branches. Where `starts` is empty the line
// lacks the word: it comes out empty at 0, and `reach` is 64. Otherwise `reach` is where it ends.
struct WindowWord {
  std::size_t offset;
  std::size_t size;
  std::size_t reach;
};

[[gnu::always_inline]] inline WindowWord window_word(std::uint64_t bytes, std::uint64_t starts) {
  const std::size_t present = 0 - std::size_t{starts != 0};
  const auto offset = static_cast<std::size_t>(std::countr_zero(starts)) & (block - 1);
  const std::size_t size = static_cast<std::size_t>(std::countr_zero(~(bytes >> offset))) & present;
  return {offset, size, ((offset + size) & present) | (block & ~present)};
}

// Writes the words of a line of `length` bytes whose wanted words all lie among its first four,
// found in its first 64 bytes alone with no branch on what the line holds: whether a short line
// has a column is as good as random, and a mispredicted branch costs as much as the rest of the
// line. The starts from each of the first four words on are made once, and each argument's word
// is the lowest of its column's. False, having written nothing, when the window cannot tell, as
// the last wanted word lies or goes on past it.
template <class Isa>
[[gnu::always_inline]] inline bool put_words_in_window(const LineScan& scan, const char* line,
                                                       std::size_t length, char*& to) {
  const std::uint64_t bytes = first_window<Isa>(line, length);
  std::uint64_t starts[window_columns + 1];  // the last, for a column that selects nothing, is empty
  starts[0] = bits::word_starts(bytes, 0);   // the byte before a line is a newline
  for (std::size_t column = 1; column < window_columns; ++column) {
    starts[column] = starts[column - 1] & (starts[column - 1] - 1);
  }
  starts[window_columns] = 0;
  // A line that ends in the window is settled, and so is one whose last wanted word ends in it.
  if (std::min(length, window_word(bytes, starts[scan.last_column]).reach) >= block) return false;
  char* end = to;
  for (const std::size_t* slot = scan.slot; slot != scan.slot_end; ++slot) {
    const WindowWord word = window_word(bytes, starts[std::min(scan.wanted[*slot], window_columns)]);
    end = put_word(end, line + word.offset, word.size);
  }
  *end++ = '\n';
  to = end;
  return true;
}

// The same for a single column written once, where the lines are too long to settle a block at a
// time. False, having written nothing, when the window cannot tell.
template <class Isa>
[[gnu::always_inline]] inline bool put_word_in_window(const char* line, std::size_t length,
                                                      std::size_t column, char*& to) {
  const std::uint64_t bytes = first_window<Isa>(line, length);
  const WindowWord word = window_word(bytes, bits::clear_lowest(bits::word_starts(bytes, 0), column));
  if (std::min(length, word.reach) >= block) return false;
  to = put_word(to, line + word.offset, word.size);
  *to++ = '\n';
  return true;
}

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

// Writes the lines whose newline lies before `limit` and whose words are settled by their first
// window, and stops at the first other line, or just past an empty line. A newline is marked at
// `limit` or after it, so the walk needs no other bound. The loop over lines is a function of its
// own that makes no call, so that the rarer paths around it do not take the registers it needs: a
// spilled variable here costs as much as the work.
template <class Isa, Search search, std::size_t steps>
[[gnu::noinline]] Stop pick_lines_before(const LineScan& scan, const std::uint64_t* newlines,
                                         std::size_t limit, Walk& walk, char*& out) {
  std::size_t begin = walk.begin;
  std::size_t index = walk.index;
  std::uint64_t pending = walk.pending;
  char* to = out;
  const std::size_t column = scan.wanted[0];
  Stop stop;
  for (;;) {
    // Whether the next line ends in this bitmap word or the next is as good as random where lines
    // are short, so that step is taken with masks; the bitmap has a word to spare past its end.
    // Lines longer than a block may end one word further on as often as not, and take two.
    for (std::size_t step_count = 0; step_count < steps; ++step_count) {
      const std::uint64_t step = 0 - std::uint64_t{pending == 0};
      pending = (pending & ~step) | (newlines[index + 1] & step);
      index += step & 1;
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
    if constexpr (search == Search::one_column) {
      if (!put_word_in_window<Isa>(scan.bytes + begin, newline - begin, column, to)) [[unlikely]] {
        stop = Stop::past_window;
        break;
      }
    } else if constexpr (search == Search::first_window) {
      if (!put_words_in_window<Isa>(scan, scan.bytes + begin, newline - begin, to)) [[unlikely]] {
        stop = Stop::past_window;
        break;
      }
    } else if constexpr (search == Search::whole_line) {
      lacks_words(scan, find_words<Isa>(scan, begin, newline));
      to = put_words(scan, to);
    } else if constexpr (search == Search::in_order) {
      to = put_words_as_found<Isa>(scan, begin, newline, to);
    } else if constexpr (search == Search::reverse_order) {
      to = put_words_reversed(scan, find_words<Isa, true>(scan, begin, newline), to);
    } else {
      to = put_found_words(scan, find_words<Isa, true>(scan, begin, newline), to);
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

// Writes the word that starts at bit `at` of the block `here` and its space, or nothing where a
// newline lies there, and then the line's newline; returns the end. `word` marks the block's word
// bytes and `next_word` those of the next block, shifted up by one, so that a word is measured on
// into it without a branch.
template <class Isa>
[[gnu::always_inline]] inline char* put_block_line(const char* here, std::size_t at, std::uint64_t word,
                                                   std::uint64_t next_word, char* to) {
  const std::uint64_t ahead = (word >> at) | (next_word << ((block - 1) ^ at));
  auto size = static_cast<std::size_t>(std::countr_zero(~ahead));
  if (size == block) [[unlikely]] {  // a word of 64 bytes or more
    const char* end = here + at + block;
    std::uint64_t more;
    while ((more = Isa::word_mask(end)) == ~std::uint64_t{0}) end += block;
    size = static_cast<std::size_t>(end - (here + at)) + static_cast<std::size_t>(std::countr_zero(~more));
  }
  to = put_word(to, here + at, size);
  *to = '\n';
  return to + 1;
}

// The same as pick_lines_before for a single column written once, settled a block at a time
// rather than a line at a time: where lines are short, several share a block, and looking at each
// line's first window again costs more than the line. Every line of a block gets one mark from the
// block's masks at once, its wanted start or its newline where it lacks one, by `passes` rounds
// of first_start_or_newline, each on the starts the rounds before left. Each mark then writes its
// word and space, or nothing, and the line's newline, with no branch on which.
template <class Isa, std::size_t passes>
[[gnu::noinline]] Stop pick_column_by_blocks(const LineScan& scan, const std::uint64_t* newlines,
                                             std::size_t limit, Walk& walk, char*& out) {
  const std::size_t begin = walk.begin;
  const std::size_t end = lines_end(newlines, begin, limit);
  if (end == begin) {
    walk = walk_from(newlines, begin);
    return Stop::limit;
  }
  char* to = out;
  const char* here = scan.bytes + begin / block * block;
  const char* const last = scan.bytes + (end - 1) / block * block;
  const std::uint64_t* line_ends_at = newlines + begin / block;
  // The first byte of each line of the block, and for each round whether the line that goes on
  // from the block before has yet to reach its mark in it.
  std::uint64_t line_begins = std::uint64_t{1} << (begin % block);
  std::uint64_t rounds[passes] = {};
  std::uint64_t word_carry = 0;  // the byte before a line is a newline
  std::uint64_t next_word = Isa::word_mask(here);
  std::uint64_t empty = 0;
  // Writes the lines of the block `here` whose bytes `keep` marks, the first and last blocks'
  // own; the lines before `end` reach into the next block only from one before the last. False
  // after an empty line, which it marks in `empty`.
  const auto settle = [&](std::uint64_t keep, bool last_block) __attribute__((always_inline)) {
    const std::uint64_t word = next_word & keep;
    next_word = last_block ? 0 : Isa::word_mask(here + block);
    const std::uint64_t line_ends = *line_ends_at & keep;
    line_begins |= line_ends << 1;
    std::uint64_t starts = bits::word_starts(word, word_carry);
    word_carry = word >> (block - 1);
    std::uint64_t marks = 0;
    for (std::size_t pass = 0; pass < passes; ++pass) {
      marks = bits::first_start_or_newline(starts, line_ends, line_begins, rounds[pass]);
      starts &= ~marks;
    }
    // An empty line is a newline where a line begins: the lines before it are the last written.
    empty = line_ends & line_begins;
    if (empty != 0) [[unlikely]]
      marks &= bits::below(static_cast<std::size_t>(std::countr_zero(empty)));
    const std::uint64_t shifted_next = next_word << 1;
    while (marks != 0) {
      const auto at = static_cast<std::size_t>(std::countr_zero(marks));
      marks &= marks - 1;
      to = put_block_line<Isa>(here, at, word, shifted_next, to);
    }
    line_begins = line_ends >> (block - 1);
    return empty == 0;
  };
  const std::uint64_t first_keep = bits::at_or_above(begin % block);
  const std::uint64_t last_keep = bits::low(end - static_cast<std::size_t>(last - scan.bytes));
  bool going = here == last ? settle(first_keep & last_keep, true) : settle(first_keep, false);
  while (going && here != last) {
    here += block;
    ++line_ends_at;
    going = here == last ? settle(last_keep, true) : settle(~std::uint64_t{0}, false);
  }
  if (!going) {
    walk = walk_from(newlines, static_cast<std::size_t>(here - scan.bytes) +
                                   static_cast<std::size_t>(std::countr_zero(empty)) + 1);
    out = to;
    return Stop::empty_line;
  }
  walk = walk_from(newlines, end);
  out = to;
  return Stop::limit;
}

// The block loop for one of the first four columns.
template <class Isa>
auto column_by_blocks(std::size_t column) {
  return column == 0   ? pick_column_by_blocks<Isa, 1>
         : column == 1 ? pick_column_by_blocks<Isa, 2>
         : column == 2 ? pick_column_by_blocks<Isa, 3>
                       : pick_column_by_blocks<Isa, 4>;
}

// How long the lines from `from` on are, judged from up to 4 KiB of them. With more than two to a
// block they are short: settling a block at a time then costs less than looking at each line's
// first window, and the more so the shorter they are, whereas on longer lines reading all of each
// costs more (on lines of 14, 25 and 41 bytes on average, `wordpick 2` took 0.78, 0.94 and 1.08
// times the time). With one to two blocks to a line, a line ends one bitmap word on or two as
// often as not, and the walk to the next newline takes both steps without a branch (on lines of
// 75 and 90 bytes: `wordpick 3 1` 0.96 and `wordpick 2 11` 0.94 times the time); shorter lines
// never need the second step, and longer ones still branch after it (176 bytes: 1.02 times).
// Lines of 32 to 64 bytes (`up_to_a_block`) take the walk of other lines here; only compaction
// tells them apart.
enum class LineLength { short_lines, up_to_a_block, one_to_two_blocks, other };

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

#include "compact_kernels.h"

// The line loop for `search` on lines of that length.
template <class Isa, Search search>
auto line_loop(LineLength length) {
  return length == LineLength::one_to_two_blocks ? pick_lines_before<Isa, search, 2>
                                                 : pick_lines_before<Isa, search, 1>;
}

// Writes the complete lines that have arrived, walking the newline bitmap. True when an empty
// line ended the run; `begin` is then just past it.
template <class Isa>
bool pick_lines(Input& in, const LineScan& scan, std::size_t repeats, Output& out) {
  const std::size_t from = std::max(in.begin, in.searched);
  if (from >= in.end) return false;
  // The bitmap word at `end` covers the zeroed bytes past it too; a newline is marked there
  // until more bytes arrive and that word is marked again.
  in.newline[in.end / block] |= std::uint64_t{1} << (in.end % block);
  Walk walk{in.begin, from / block, in.newline[from / block] & bits::at_or_above(from % block)};
  char* to = out.bytes.get() + out.used;
  const LineLength length = line_length(in.newline.get(), from, in.end);
  constexpr bool compresses = requires { &Isa::put_slots; };
  const bool compacting = compresses && compaction_pays(scan, length);
  // The room is reckoned for the worst case from where the walk starts, so a line at the limit
  // may well fit in what is really left: it is measured again, and takes the careful path only
  // if it still may not fit. Compaction stores whole vectors, up to a block past its output.
  const std::size_t overrun = compacting ? block : 0;
  const auto limit_from = [&](std::size_t begin) {
    const std::size_t room = out.size - out.used;
    return std::min(room_ends(begin, repeats, room > overrun ? room - overrun : 0), in.end);
  };
  std::size_t limit = limit_from(walk.begin);
  Stop (*lines_before)(const LineScan&, const std::uint64_t*, std::size_t, Walk&, char*&) = nullptr;
  if constexpr (compresses) {
    if (compacting) lines_before = lines_compacted<Isa>(scan.compaction_passes);
  }
  if (lines_before == nullptr) {
    lines_before = scan.search == Search::one_column
                       ? (length == LineLength::short_lines ? column_by_blocks<Isa>(scan.wanted[0])
                                                            : line_loop<Isa, Search::one_column>(length))
                   : scan.search == Search::first_window  ? line_loop<Isa, Search::first_window>(length)
                   : scan.search == Search::whole_line    ? line_loop<Isa, Search::whole_line>(length)
                   : scan.search == Search::in_order      ? line_loop<Isa, Search::in_order>(length)
                   : scan.search == Search::reverse_order ? line_loop<Isa, Search::reverse_order>(length)
                                                          : line_loop<Isa, Search::many_columns>(length);
  }
  for (;;) {
    const Stop stop = lines_before(scan, in.newline.get(), limit, walk, to);
    if (stop == Stop::empty_line) {
      in.begin = walk.begin;
      out.used = static_cast<std::size_t>(to - out.bytes.get());
      return true;
    }
    const std::size_t newline = walk.index * block + static_cast<std::size_t>(std::countr_zero(walk.pending));
    if (stop == Stop::past_window) {
      lacks_words(scan, find_words<Isa>(scan, walk.begin, newline));
      to = put_words(scan, to);
    } else if (newline >= in.end) {
      in.begin = walk.begin;
      in.searched = in.end;
      out.used = static_cast<std::size_t>(to - out.bytes.get());
      return false;
    } else if (newline == walk.begin) {
      in.begin = newline + 1;
      out.used = static_cast<std::size_t>(to - out.bytes.get());
      return true;
    } else {
      out.used = static_cast<std::size_t>(to - out.bytes.get());
      limit = limit_from(walk.begin);
      if (newline < limit) continue;
      put_words_carefully(scan, find_words<Isa>(scan, walk.begin, newline), out);
      to = out.bytes.get() + out.used;
      limit = limit_from(newline + 1);
    }
    walk.begin = newline + 1;
    walk.pending &= walk.pending - 1;
  }
}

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
    const std::size_t first = line.index;  // the index of the first word that starts here
    std::size_t next = selection.wanted[line.count];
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
    std::size_t rank = first;            // the index of the word at the lowest bit of left_starts
    for (;;) {
      const std::size_t offset = Isa::nth_bit(left_starts, next - rank);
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

// The engine these kernels make for `Isa`.
template <class Isa>
constexpr Engine engine(engines::Id id) noexcept {
  return {id, mark_newlines<Isa>, pick_lines<Isa>, feed_long_line<Isa>};
}
