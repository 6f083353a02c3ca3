#include "pick.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "fdio.h"
#include "word_rule.h"

namespace wordpick {

void fail(ExitStatus status, std::string_view message, int error) {
  fdio::report(message, error);
  std::exit(status);
}

Selection make_selection(const std::vector<std::size_t>& columns) {
  Selection selection;
  for (std::size_t column : columns) {
    if (column != no_column) selection.wanted.push_back(column);
  }
  std::sort(selection.wanted.begin(), selection.wanted.end());
  selection.wanted.erase(std::unique(selection.wanted.begin(), selection.wanted.end()),
                         selection.wanted.end());
  for (std::size_t column : columns) {
    const auto place = std::lower_bound(selection.wanted.begin(), selection.wanted.end(), column);
    const bool found = place != selection.wanted.end() && *place == column;
    selection.slot.push_back(found ? static_cast<std::size_t>(place - selection.wanted.begin()) : no_column);
  }
  return selection;
}

namespace {

constexpr std::size_t bits = 64;
static_assert(word_rule::block_size == bits, "one newline-bitmap word per classified block");

// Room past the capacity: the scans read whole 64-byte blocks, the last line may need a newline
// supplied, and short words are copied 16 bytes at a time.
constexpr std::size_t padding = word_rule::block_size;
constexpr std::size_t short_word = 16;

// Buffers are allocated without being zero-filled: every byte is written before it is read.
std::unique_ptr<char[]> bytes_for_overwrite(std::size_t size) {
  return std::unique_ptr<char[]>(new char[size]);
}

struct Output {
  int fd;
  std::unique_ptr<char[]> bytes;
  std::size_t size;
  std::size_t used;
};

void flush(Output& out) {
  if (out.used > 0 && !fdio::write_all(out.fd, out.bytes.get(), out.used)) {
    fail(exit_failure, "wordpick: write error", errno);
  }
  out.used = 0;
}

void put(Output& out, const char* data, std::size_t size) {
  if (size > out.size - out.used) {
    flush(out);
    if (size >= out.size) {
      if (!fdio::write_all(out.fd, data, size)) fail(exit_failure, "wordpick: write error", errno);
      return;
    }
  }
  std::memcpy(out.bytes.get() + out.used, data, size);
  out.used += size;
}

void put(Output& out, char c) {
  if (out.used == out.size) flush(out);
  out.bytes[out.used++] = c;
}

// The bytes read but not yet consumed are [begin, end), and the newline bitmap covers every byte
// below `end`. No newline lies in [begin, searched). The capacity never changes: a line longer
// than half of it is taken in pieces (see LongLine).
struct Input {
  std::size_t capacity;
  std::unique_ptr<char[]> bytes;
  std::unique_ptr<std::uint64_t[]> newline;
  std::size_t begin;
  std::size_t end;
  std::size_t searched;
};

Input make_input(std::size_t capacity) {
  Input in{capacity, nullptr, nullptr, 0, 0, 0};
  in.bytes = bytes_for_overwrite(capacity + padding);
  // The line loop reads a bitmap word past the one it walks (see pick_lines_before); zeroed here,
  // every word it may read holds a value, and that costs a few kilobytes once.
  in.newline.reset(new std::uint64_t[(capacity + padding) / bits + 1]());
  return in;
}

// Marks the newlines among the bytes [from, to) that have just arrived. Whole blocks are marked,
// and scans read up to a block past any byte they look at, so the padding after `to` is zeroed
// first: no decision ever rests on a byte that was never written.
template <std::uint64_t (*newline_mask)(const char*)>
[[gnu::always_inline]] inline void mark_newlines(Input& in, std::size_t from, std::size_t to) {
  const std::size_t blocks_end = (to + bits - 1) / bits;
  std::memset(in.bytes.get() + to, 0, padding);
  for (std::size_t block = from / bits; block < blocks_end; ++block) {
    in.newline[block] = newline_mask(in.bytes.get() + block * bits);
  }
}

// A word found in a line; a column the line lacks has an empty span.
struct Span {
  std::size_t begin;
  std::size_t end;
};

// How the line loop looks at a line first; a line that this does not settle is searched in full.
enum class Search {
  whole_line,    // 64 bytes at a time up to its last wanted word
  first_window,  // its first 64 bytes, with masks rather than branches, for the first few columns
  one_column,    // the same for one column written once, as in `wordpick 2`, with no table of
                 // spans between finding the word and writing it
};

// What the line loop reads for every line, gathered in one place.
struct LineScan {
  const char* bytes;
  const std::size_t* wanted;    // ends with no_column, which no line reaches
  const std::size_t* slot;      // a column that selects nothing has the place of the last span,
  const std::size_t* slot_end;  // which stays empty
  Span* found;                  // one span per wanted word, and that last one
  Search search;
};

// The storage behind a LineScan.
struct LineWords {
  std::vector<std::size_t> wanted;
  std::vector<std::size_t> places;
  std::vector<Span> found;
};

LineWords line_words(const Selection& selection) {
  LineWords words{selection.wanted, selection.slot,
                  std::vector<Span>(selection.wanted.size() + 1, Span{0, 0})};
  words.wanted.push_back(no_column);
  for (std::size_t& place : words.places) place = std::min(place, selection.wanted.size());
  return words;
}

// Fills the spans of the wanted words from `count` on, which the line lacks.
void lacks_words(const LineScan& scan, std::size_t count) {
  for (; scan.wanted[count] != no_column; ++count) scan.found[count] = {0, 0};
}

// The position of the set bit of `x` that has `rank` set bits below it; `x` has more than that.
inline std::size_t nth_bit_by_clearing(std::uint64_t x, std::size_t rank) {
  for (; rank != 0; --rank) x &= x - 1;
  return static_cast<std::size_t>(std::countr_zero(x));
}

#if defined(WORDTOOLS_DEPOSIT)
// The same in one instruction, where that is fast (see cpu::fast_deposit): a loop whose length
// varies from line to line ends in a mispredicted branch about once a line.
__attribute__((target(WORDTOOLS_AVX2_BMI_TARGET))) inline std::size_t nth_bit_by_deposit(std::uint64_t x,
                                                                                         std::size_t rank) {
  return static_cast<std::size_t>(std::countr_zero(_pdep_u64(std::uint64_t{1} << rank, x)));
}
#endif

using NthBit = std::size_t (*)(std::uint64_t x, std::size_t rank);

// Finds the wanted words of the line [pos, newline), 64 bytes at a time: a word starts at a word
// byte after a non-word byte, and a window in which no wanted word starts costs one popcount.
// The scan stops at the last wanted word, since the words after it cannot change the output.
template <std::uint64_t (*word_mask)(const char*), NthBit nth_bit>
[[gnu::always_inline]] inline void find_words(const LineScan& scan, std::size_t pos, std::size_t newline) {
  std::size_t count = 0;
  std::size_t index = 0;
  std::uint64_t carry = 0;  // the byte before the window is a word byte
  for (; pos < newline; pos += bits) {
    // Bytes past the newline are cut off; the shift stays below 64 as at least one byte is left.
    const std::size_t left = std::min(newline - pos, bits);
    const std::uint64_t bytes = word_mask(scan.bytes + pos) & (~std::uint64_t{0} >> (bits - left));
    std::uint64_t starts = bytes & ~((bytes << 1) | carry);
    carry = bytes >> (bits - 1);
    const auto here = static_cast<std::size_t>(std::popcount(starts));
    for (; scan.wanted[count] < index + here; ++count) {
      const std::size_t offset = nth_bit(starts, scan.wanted[count] - index);
      const auto length = static_cast<std::size_t>(std::countr_zero(~(bytes >> offset)));
      std::size_t end = pos + offset + length;
      // A word that reaches the end of the window may go on past it, up to the newline at most.
      if (offset + length == bits) {
        std::uint64_t more;
        while ((more = word_mask(scan.bytes + end)) == ~std::uint64_t{0}) end += bits;
        end += static_cast<std::size_t>(std::countr_zero(~more));
      }
      scan.found[count] = {pos + offset, end};
      if (scan.wanted[count + 1] == no_column) return;
    }
    index += here;
  }
  lacks_words(scan, count);
}

// Lines are looked at window first when every wanted word is among their first four: most lines
// then have them in their first window, whereas trying that window first for words further on
// is mostly wasted (measured: `wordpick 12` on lines of 75 bytes, a third slower).
Search first_search(const Selection& selection) {
  constexpr std::size_t few_columns = 4;
  if (!selection.wanted.empty() && selection.wanted.back() >= few_columns) return Search::whole_line;
  return selection.wanted.size() == 1 && selection.slot.size() == 1 ? Search::one_column
                                                                    : Search::first_window;
}

// The word bytes among the first 64 of a line of `length` bytes; those past its end are cut off.
template <std::uint64_t (*word_mask)(const char*)>
[[gnu::always_inline]] inline std::uint64_t first_window(const char* line, std::size_t length) {
  return word_mask(line) & (~std::uint64_t{0} >> (bits - std::min(length, bits)));
}

// The word of a window `bytes` that starts at the lowest bit of `starts`, found with masks rather
// than conditions, which compilers may turn back into branches. Where `starts` is empty the line
// lacks the word: it comes out empty at 0, and `reach` is 64. Otherwise `reach` is where it ends.
struct WindowWord {
  std::size_t offset;
  std::size_t size;
  std::size_t reach;
};

inline WindowWord window_word(std::uint64_t bytes, std::uint64_t starts) {
  const std::size_t present = 0 - std::size_t{starts != 0};
  const auto offset = static_cast<std::size_t>(std::countr_zero(starts)) & (bits - 1);
  const std::size_t size = static_cast<std::size_t>(std::countr_zero(~(bytes >> offset))) & present;
  return {offset, size, ((offset + size) & present) | (bits & ~present)};
}

// Finds the wanted words of the line [pos, newline) in its first 64 bytes alone, with no branch
// on what the line holds: whether a short line has a column is as good as random, and a
// mispredicted branch costs as much as the rest of the line. False when the window cannot tell,
// as a wanted word lies or goes on past it. Right for any column, but meant for the first few:
// each costs a step per column before it.
template <std::uint64_t (*word_mask)(const char*)>
[[gnu::always_inline]] inline bool find_words_in_window(const LineScan& scan, std::size_t pos,
                                                        std::size_t newline) {
  const std::size_t length = newline - pos;
  const std::uint64_t bytes = first_window<word_mask>(scan.bytes + pos, length);
  std::uint64_t starts = bytes & ~(bytes << 1);  // the byte before a line is a newline
  std::size_t index = 0;
  std::size_t reach = 0;  // where the last wanted word ends, or 64 when the window lacks it
  for (std::size_t count = 0; scan.wanted[count] != no_column; ++count) {
    for (; index < scan.wanted[count]; ++index) starts &= starts - 1;
    const WindowWord word = window_word(bytes, starts);
    scan.found[count] = {pos + word.offset, pos + word.offset + word.size};
    reach = word.reach;
  }
  // A line that ends in the window is settled, and so is one whose last wanted word ends in it.
  return std::min(length, reach) < bits;
}

// Writes the selected words of a line, each followed by a space, then a newline, through the
// checked path: near the end of the output buffer, or for a long line.
[[gnu::noinline]] void put_words_carefully(const LineScan& scan, Output& out) {
  for (const std::size_t* slot = scan.slot; slot != scan.slot_end; ++slot) {
    const Span span = scan.found[*slot];
    if (span.end != span.begin) {
      put(out, scan.bytes + span.begin, span.end - span.begin);
      put(out, ' ');
    }
  }
  put(out, '\n');
}

// Copies a word in 16-byte pieces: most words take one, and no call is made, so the line loop
// keeps its state in registers. Up to 15 bytes past the word are read, from the input buffer's
// padding at worst, and written, into room that the room check leaves.
[[gnu::always_inline]] inline void copy_word(char* to, const char* from, std::size_t size) {
  std::size_t done = 0;
  do {
    std::memcpy(to + done, from + done, short_word);
    done += short_word;
  } while (done < size);
}

// Writes a word and its space, or nothing for an empty word, without a branch on which; returns
// the end of what it wrote.
[[gnu::always_inline]] inline char* put_word(char* to, const char* word, std::size_t size) {
  copy_word(to, word, size);
  to[size] = ' ';
  return to + size + std::size_t{size != 0};
}

// The same as put_words_carefully, into an output buffer known to have room; returns the end of
// what it wrote. A lacking column copies 16 bytes that the end does not move past, rather than
// deciding a branch that is as good as random.
[[gnu::always_inline]] inline char* put_words(const LineScan& scan, char* to) {
  for (const std::size_t* slot = scan.slot; slot != scan.slot_end; ++slot) {
    const Span span = scan.found[*slot];
    to = put_word(to, scan.bytes + span.begin, span.end - span.begin);
  }
  *to++ = '\n';
  return to;
}

// The same as find_words_in_window and put_words for a single column written once: the word is
// written as soon as it is found. False, having written nothing, when the window cannot tell.
template <std::uint64_t (*word_mask)(const char*)>
[[gnu::always_inline]] inline bool put_word_in_window(const char* line, std::size_t length,
                                                      std::size_t column, char*& to) {
  const std::uint64_t bytes = first_window<word_mask>(line, length);
  std::uint64_t starts = bytes & ~(bytes << 1);
  for (std::size_t index = 0; index < column; ++index) starts &= starts - 1;
  const WindowWord word = window_word(bytes, starts);
  if (std::min(length, word.reach) >= bits) return false;
  to = put_word(to, line + word.offset, word.size);
  *to++ = '\n';
  return true;
}

// Where the lines from `begin` on stop being certain to fit in `room` bytes of output: the lines
// whose newline lies before it do. Each column writes at most its line and a space, a line adds
// its newline, and a copy may write `short_word` bytes past the end, so n bytes of input need at
// most (columns + 1) * n + short_word bytes. Dividing, rather than multiplying, cannot overflow
// where size_t has 32 bits.
std::size_t room_ends(std::size_t begin, std::size_t columns, std::size_t room) {
  return room > short_word ? begin + (room - short_word) / (columns + 1) : begin;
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
// `limit` or after it, so the walk needs no other bound. This loop runs once per line and makes
// no call, so that its state stays in registers: a spilled variable here costs as much as the work.
template <std::uint64_t (*word_mask)(const char*), NthBit nth_bit, Search search>
[[gnu::always_inline]] inline Stop pick_lines_before(const LineScan& scan, const std::uint64_t* newlines,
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
    const std::uint64_t step = 0 - std::uint64_t{pending == 0};
    pending = (pending & ~step) | (newlines[index + 1] & step);
    index += step & 1;
    while (pending == 0) pending = newlines[++index];
    const std::size_t newline = index * bits + static_cast<std::size_t>(std::countr_zero(pending));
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
      if (!put_word_in_window<word_mask>(scan.bytes + begin, newline - begin, column, to)) [[unlikely]] {
        stop = Stop::past_window;
        break;
      }
    } else if constexpr (search == Search::first_window) {
      if (!find_words_in_window<word_mask>(scan, begin, newline)) [[unlikely]] {
        stop = Stop::past_window;
        break;
      }
      to = put_words(scan, to);
    } else {
      find_words<word_mask, nth_bit>(scan, begin, newline);
      to = put_words(scan, to);
    }
    begin = newline + 1;
    pending &= pending - 1;
  }
  walk = {begin, index, pending};
  out = to;
  return stop;
}

using PickLinesBefore = Stop (*)(const LineScan& scan, const std::uint64_t* newlines, std::size_t limit,
                                 Walk& walk, char*& out);

// Writes the complete lines that have arrived, walking the newline bitmap. True when an empty
// line ended the run; `begin` is then just past it.
template <std::uint64_t (*word_mask)(const char*), NthBit nth_bit, PickLinesBefore one_column,
          PickLinesBefore window_first, PickLinesBefore whole_lines>
[[gnu::always_inline]] inline bool pick_lines(Input& in, const LineScan& scan, std::size_t columns,
                                              Output& out) {
  const std::size_t from = std::max(in.begin, in.searched);
  if (from >= in.end) return false;
  // The bitmap word at `end` covers the zeroed bytes past it too; a newline is marked there
  // until more bytes arrive and that word is marked again.
  in.newline[in.end / bits] |= std::uint64_t{1} << (in.end % bits);
  Walk walk{in.begin, from / bits, in.newline[from / bits] & (~std::uint64_t{0} << (from % bits))};
  char* to = out.bytes.get() + out.used;
  // The room is reckoned for the worst case from where the walk starts, so a line at the limit
  // may well fit in what is really left: it is measured again, and takes the careful path only
  // if it still may not fit.
  std::size_t limit = std::min(room_ends(walk.begin, columns, out.size - out.used), in.end);
  for (;;) {
    const Stop stop =
        (scan.search == Search::one_column     ? one_column
         : scan.search == Search::first_window ? window_first
                                               : whole_lines)(scan, in.newline.get(), limit, walk, to);
    if (stop == Stop::empty_line) {
      in.begin = walk.begin;
      out.used = static_cast<std::size_t>(to - out.bytes.get());
      return true;
    }
    const std::size_t newline = walk.index * bits + static_cast<std::size_t>(std::countr_zero(walk.pending));
    if (stop == Stop::past_window) {
      find_words<word_mask, nth_bit>(scan, walk.begin, newline);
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
      limit = std::min(room_ends(walk.begin, columns, out.size - out.used), in.end);
      if (newline < limit) continue;
      find_words<word_mask, nth_bit>(scan, walk.begin, newline);
      put_words_carefully(scan, out);
      to = out.bytes.get() + out.used;
      limit = std::min(room_ends(newline + 1, columns, out.size - out.used), in.end);
    }
    walk.begin = newline + 1;
    walk.pending &= walk.pending - 1;
  }
}

// A line too long for the input buffer is taken in pieces as they arrive, and only its wanted
// words are kept: memory grows with the words the output needs, not with the line.
// Small words live on the heap. A word past `mapped_size` moves to a mapping of its own, which
// grows by remapping its pages rather than copying them, so it is never held twice, and which
// asks for huge pages: filling a 256 MiB word then takes a hundred page faults, not 65,536.
constexpr std::size_t mapped_size = std::size_t{1} << 20;

// Frees a held word's bytes wherever they live, which their capacity tells.
class ReleaseHeld {
 public:
  explicit ReleaseHeld(std::size_t capacity) : capacity_(capacity) {}
  std::size_t capacity() const { return capacity_; }
  void operator()(char* bytes) const {
    if (capacity_ > mapped_size) {
      munmap(bytes, capacity_);
    } else {
      std::free(bytes);
    }
  }

 private:
  std::size_t capacity_;
};

struct HeldWord {
  std::unique_ptr<char, ReleaseHeld> bytes{nullptr, ReleaseHeld{0}};
  std::size_t size = 0;
};

std::size_t capacity(const HeldWord& word) { return word.bytes.get_deleter().capacity(); }

// Moves a word to a mapping of its own, or grows the mapping it has.
void* grow_mapping(HeldWord& word, std::size_t new_capacity) {
  const std::size_t old_capacity = capacity(word);
  void* grown = old_capacity > mapped_size
                    ? mremap(word.bytes.get(), old_capacity, new_capacity, MREMAP_MAYMOVE)
                    : mmap(nullptr, new_capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (grown == MAP_FAILED) throw std::bad_alloc();
  madvise(grown, new_capacity, MADV_HUGEPAGE);
  if (old_capacity <= mapped_size && word.bytes != nullptr) {
    std::memcpy(grown, word.bytes.get(), word.size);
    word.bytes.reset();
  }
  return grown;
}

void append(HeldWord& word, const char* bytes, std::size_t size) {
  const std::size_t old_capacity = capacity(word);
  if (size > old_capacity - word.size) {
    if (size > SIZE_MAX - word.size) throw std::bad_alloc();
    const std::size_t doubled = old_capacity <= SIZE_MAX / 2 ? 2 * old_capacity : SIZE_MAX;
    const std::size_t new_capacity = std::max({word.size + size, doubled, std::size_t{256}});
    void* grown = new_capacity > mapped_size ? grow_mapping(word, new_capacity)
                                             : std::realloc(word.bytes.get(), new_capacity);
    if (grown == nullptr) throw std::bad_alloc();
    (void)word.bytes.release();  // moved or freed above
    word.bytes = std::unique_ptr<char, ReleaseHeld>(static_cast<char*>(grown), ReleaseHeld{new_capacity});
  }
  std::memcpy(word.bytes.get() + word.size, bytes, size);
  word.size += size;
}

struct LongLine {
  bool active;
  bool in_word;                 // the last byte taken is a word byte
  bool capturing;               // and it belongs to wanted word `count`, which goes on
  std::size_t index;            // how many words have started
  std::size_t count;            // how many wanted words are complete
  std::vector<HeldWord> words;  // by place in Selection::wanted
};

// The end of the run of word bytes that starts at `pos`, or `to` if it reaches that far.
template <std::uint64_t (*word_mask)(const char*)>
[[gnu::always_inline]] inline std::size_t word_end(const char* bytes, std::size_t pos, std::size_t to) {
  for (;; pos += bits) {
    // The bytes past `to` are cut off: they may not have arrived, or even been written.
    const std::size_t left = std::min(to - pos, bits);
    const std::uint64_t other = ~word_mask(bytes + pos) & (~std::uint64_t{0} >> (bits - left));
    if (other != 0) return pos + static_cast<std::size_t>(std::countr_zero(other));
    if (left < bits || pos + bits == to) return to;
  }
}

// Takes the piece [pos, to) of a long line, which holds no newline, keeping the bytes of the
// wanted words. A window in which no wanted word starts costs one popcount, and once the last
// wanted word is complete the rest of the line is not looked at.
template <std::uint64_t (*word_mask)(const char*)>
[[gnu::always_inline]] inline void feed_long_line(LongLine& line, const Selection& selection,
                                                  const char* bytes, std::size_t pos, std::size_t to) {
  const std::size_t wanted_count = selection.wanted.size();
  while (pos < to && line.count < wanted_count) {
    if (line.capturing) {
      const std::size_t end = word_end<word_mask>(bytes, pos, to);
      append(line.words[line.count], bytes + pos, end - pos);
      if (end == to) return;
      line.capturing = line.in_word = false;
      ++line.count;
      pos = end;
      continue;
    }
    const std::size_t left = std::min(to - pos, bits);
    const std::uint64_t word = word_mask(bytes + pos) & (~std::uint64_t{0} >> (bits - left));
    std::uint64_t starts = word & ~((word << 1) | std::uint64_t{line.in_word});
    const auto here = static_cast<std::size_t>(std::popcount(starts));
    const std::size_t next = selection.wanted[line.count];
    if (line.index + here <= next) {
      line.index += here;
      line.in_word = ((word >> (left - 1)) & 1) != 0;
      pos += left;
      continue;
    }
    for (std::size_t skip = next - line.index; skip > 0; --skip) starts &= starts - 1;
    line.index = next + 1;
    pos += static_cast<std::size_t>(std::countr_zero(starts));
    line.capturing = line.in_word = true;
  }
}

// Writes a long line's selected words once its end has arrived, and makes ready for the next one.
void put_long_line(LongLine& line, const Selection& selection, Output& out) {
  const std::size_t count = line.count + (line.capturing ? 1 : 0);
  for (std::size_t slot : selection.slot) {
    if (slot < count) {
      put(out, line.words[slot].bytes.get(), line.words[slot].size);
      put(out, ' ');
    }
  }
  put(out, '\n');
  for (auto& word : line.words) word = HeldWord{};
  line.active = line.in_word = line.capturing = false;
  line.index = line.count = 0;
}

// Where the first newline at or after `in.begin` lies, or `in.end` when none has arrived.
std::size_t first_newline(const Input& in) {
  std::size_t index = in.begin / bits;
  std::uint64_t pending = in.newline[index] & (~std::uint64_t{0} << (in.begin % bits));
  while (pending == 0) {
    if (++index * bits >= in.end) return in.end;
    pending = in.newline[index];
  }
  return std::min(index * bits + static_cast<std::size_t>(std::countr_zero(pending)), in.end);
}

// One scanning kernel per instruction set, chosen once per run.
struct Engine {
  engines::Id id;
  void (*mark_newlines)(Input& in, std::size_t from, std::size_t to);
  bool (*pick_lines)(Input& in, const LineScan& scan, std::size_t columns, Output& out);
  void (*feed_long_line)(LongLine& line, const Selection& selection, const char* bytes, std::size_t pos,
                         std::size_t to);
};

// The kernels of one instruction set, each compiled with the target attributes in ATTRIBUTES.
// NOLINTBEGIN(bugprone-macro-parentheses): ATTRIBUTES is an attribute list, not an expression.
#define WORDPICK_ENGINE(NAME, ATTRIBUTES, NEWLINE_MASK, WORD_MASK, NTH_BIT)                                  \
  ATTRIBUTES void mark_newlines_##NAME(Input& in, std::size_t from, std::size_t to) {                        \
    mark_newlines<NEWLINE_MASK>(in, from, to);                                                               \
  }                                                                                                          \
  /* The loop over lines is a function of its own, so that the rarer paths around it do not take */          \
  /* the registers it needs. */                                                                              \
  [[gnu::noinline]] ATTRIBUTES Stop one_column_##NAME(const LineScan& scan, const std::uint64_t* newlines,   \
                                                      std::size_t limit, Walk& walk, char*& out) {           \
    return pick_lines_before<WORD_MASK, NTH_BIT, Search::one_column>(scan, newlines, limit, walk, out);      \
  }                                                                                                          \
  [[gnu::noinline]] ATTRIBUTES Stop window_first_##NAME(const LineScan& scan, const std::uint64_t* newlines, \
                                                        std::size_t limit, Walk& walk, char*& out) {         \
    return pick_lines_before<WORD_MASK, NTH_BIT, Search::first_window>(scan, newlines, limit, walk, out);    \
  }                                                                                                          \
  [[gnu::noinline]] ATTRIBUTES Stop whole_lines_##NAME(const LineScan& scan, const std::uint64_t* newlines,  \
                                                       std::size_t limit, Walk& walk, char*& out) {          \
    return pick_lines_before<WORD_MASK, NTH_BIT, Search::whole_line>(scan, newlines, limit, walk, out);      \
  }                                                                                                          \
  ATTRIBUTES bool pick_lines_##NAME(Input& in, const LineScan& scan, std::size_t columns, Output& out) {     \
    return pick_lines<WORD_MASK, NTH_BIT, one_column_##NAME, window_first_##NAME, whole_lines_##NAME>(       \
        in, scan, columns, out);                                                                             \
  }                                                                                                          \
  ATTRIBUTES void feed_long_line_##NAME(LongLine& line, const Selection& selection, const char* bytes,       \
                                        std::size_t pos, std::size_t to) {                                   \
    feed_long_line<WORD_MASK>(line, selection, bytes, pos, to);                                              \
  }                                                                                                          \
  constexpr Engine NAME##_engine{engines::Id::NAME, mark_newlines_##NAME, pick_lines_##NAME,                 \
                                 feed_long_line_##NAME};

// NOLINTEND(bugprone-macro-parentheses)

WORDPICK_ENGINE(plain, , word_rule::newline_mask_scalar, word_rule::word_mask_scalar, nth_bit_by_clearing)
WORDPICK_ENGINE(portable, , word_rule::newline_mask_portable, word_rule::word_mask_portable,
                nth_bit_by_clearing)
#if defined(WORD_RULE_SSE2)
WORDPICK_ENGINE(sse2, __attribute__((target(WORDTOOLS_SSE2_TARGET))), word_rule::newline_mask_sse2,
                word_rule::word_mask_sse2, nth_bit_by_clearing)
#endif
#if defined(WORD_RULE_AVX2)
WORDPICK_ENGINE(avx2, __attribute__((target(WORDTOOLS_AVX2_TARGET))), word_rule::newline_mask_avx2,
                word_rule::word_mask_avx2, nth_bit_by_clearing)
WORDPICK_ENGINE(avx2_bmi, __attribute__((target(WORDTOOLS_AVX2_BMI_TARGET))), word_rule::newline_mask_avx2,
                word_rule::word_mask_avx2, nth_bit_by_clearing)
#if defined(WORDTOOLS_DEPOSIT)
WORDPICK_ENGINE(avx2_deposit, __attribute__((target(WORDTOOLS_AVX2_BMI_TARGET))),
                word_rule::newline_mask_avx2, word_rule::word_mask_avx2, nth_bit_by_deposit)
#endif
#endif
#if defined(WORD_RULE_NEON)
WORDPICK_ENGINE(neon, , word_rule::newline_mask_neon, word_rule::word_mask_neon, nth_bit_by_clearing)
#endif

// Every engine this build has, fastest first.
constexpr Engine all_engines[] = {
#if defined(WORDTOOLS_DEPOSIT)
    avx2_deposit_engine,
#endif
#if defined(WORD_RULE_AVX2)
    avx2_bmi_engine,     avx2_engine,
#endif
#if defined(WORD_RULE_SSE2)
    sse2_engine,
#endif
#if defined(WORD_RULE_NEON)
    neon_engine,
#endif
    portable_engine,     plain_engine,
};

const Engine& engine(engines::Id id) {
  for (const Engine& engine : all_engines) {
    if (engine.id == id) return engine;
  }
  return plain_engine;
}

// Moves the unfinished line to the front. It is at most half the buffer (a longer one is taken
// as a long line), so at least half is free for the next read, and reads stay large.
void make_room(Input& in, const Engine& use) {
  if (in.begin == 0) return;
  const std::size_t pending = in.end - in.begin;
  std::memmove(in.bytes.get(), in.bytes.get() + in.begin, pending);
  in.searched = in.searched > in.begin ? in.searched - in.begin : 0;
  in.begin = 0;
  in.end = pending;
  if (pending > 0) use.mark_newlines(in, 0, pending);
}

// Goes on with a long line: takes what has arrived of it, and writes it once its newline is in.
// True when it ended; `begin` is then just past its newline.
bool continue_long_line(Input& in, LongLine& line, const Selection& selection, const Engine& use,
                        Output& out) {
  const std::size_t newline = first_newline(in);
  use.feed_long_line(line, selection, in.bytes.get(), in.begin, newline);
  in.begin = in.searched = newline;
  if (newline == in.end) return false;
  put_long_line(line, selection, out);
  in.begin = in.searched = newline + 1;
  return true;
}

}  // namespace

BufferSizes buffer_sizes(int in) {
  BufferSizes sizes;
  // A pipe of 64 KiB wakes both ends sixteen times as often as one of 1 MiB.
  constexpr int pipe_size = 1 << 20;
  if (fdio::grow_pipe(in, pipe_size)) sizes.input = std::size_t{2} * pipe_size;
  return sizes;
}

std::span<const engines::Id> built_engines() {
  static constexpr auto ids = [] {
    std::array<engines::Id, std::size(all_engines)> found{};
    for (std::size_t i = 0; i < found.size(); ++i) found[i] = all_engines[i].id;
    return found;
  }();
  return ids;
}

engines::Id fastest_engine() { return engines::fastest<Engine>(all_engines).id; }

int pick_columns(int in_fd, int out_fd, const Selection& selection, engines::Id id, BufferSizes sizes) {
  const Engine& use = engine(id);
  Output out{out_fd, nullptr, std::max<std::size_t>(sizes.output, 1), 0};
  try {
    out.bytes = bytes_for_overwrite(out.size);
    Input in = make_input(std::max<std::size_t>((sizes.input + bits - 1) / bits, 1) * bits);
    LineWords words = line_words(selection);
    const LineScan lines{in.bytes.get(),      words.wanted.data(),
                         words.places.data(), words.places.data() + words.places.size(),
                         words.found.data(),  first_search(selection)};
    const std::size_t columns = selection.slot.size();
    LongLine line{false, false, false, 0, 0, std::vector<HeldWord>(selection.wanted.size())};
    for (;;) {
      // Whatever this input has produced reaches the output before we may wait for more.
      flush(out);
      make_room(in, use);
      const ssize_t n = fdio::read_some(in_fd, in.bytes.get() + in.end, in.capacity - in.end);
      if (n < 0) fail(exit_failure, "wordpick: read error", errno);
      if (n == 0) break;
      use.mark_newlines(in, in.end, in.end + static_cast<std::size_t>(n));
      in.end += static_cast<std::size_t>(n);
      if (line.active && !continue_long_line(in, line, selection, use, out)) continue;
      if (use.pick_lines(in, lines, columns, out)) {
        flush(out);
        fdio::give_back(in_fd, in.end - in.begin);
        return exit_ok;
      }
      if (in.end - in.begin > in.capacity / 2) {
        line.active = true;
        continue_long_line(in, line, selection, use, out);
      }
    }
    if (line.active) {
      put_long_line(line, selection, out);
    } else if (in.begin < in.end) {
      // The last line lacks its newline; supplying one lets it take the same path as the others.
      in.bytes[in.end] = '\n';
      use.mark_newlines(in, in.end, in.end + 1);
      ++in.end;
      use.pick_lines(in, lines, columns, out);
    }
    flush(out);
    return exit_ok;
  } catch (const std::bad_alloc&) {
    flush(out);
    fail(exit_failure, "out of memory");
  }
}

}  // namespace wordpick
