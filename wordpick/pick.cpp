#include "pick.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "fdio.h"
#include "word_rule.h"

namespace wordpick {

void fail(ExitStatus status, std::string_view message, int error) {
  std::string line(message);
  if (error != 0) line.append(": ").append(std::strerror(error));
  line += '\n';
  fdio::write_all(STDERR_FILENO, line.data(), line.size());
  std::exit(status);
}

Selection make_selection(std::vector<std::size_t> columns) {
  Selection selection{std::move(columns), {}, {}};
  for (std::size_t column : selection.columns) {
    if (column != no_column) selection.wanted.push_back(column);
  }
  std::sort(selection.wanted.begin(), selection.wanted.end());
  selection.wanted.erase(std::unique(selection.wanted.begin(), selection.wanted.end()),
                         selection.wanted.end());
  for (std::size_t column : selection.columns) {
    const auto place = std::lower_bound(selection.wanted.begin(), selection.wanted.end(), column);
    const bool found = place != selection.wanted.end() && *place == column;
    selection.slot.push_back(found ? static_cast<std::size_t>(place - selection.wanted.begin()) : no_column);
  }
  return selection;
}

namespace {

constexpr std::size_t bits = 64;
static_assert(word_rule::block_size == bits, "one mask word per classified block");

// Input is read in blocks of this size at least; a longer line grows the buffer to hold it.
constexpr std::size_t initial_capacity = 256 * 1024;
constexpr std::size_t output_capacity = 128 * 1024;
// Room past the capacity for classifying a whole last block, for a newline after a last line that
// lacks one, and for the fixed-size copies of short words.
constexpr std::size_t padding = word_rule::block_size;

// Fills the newline and word-byte bitmaps for the 64-byte blocks [first, last) of `bytes`.
using Classify = void (*)(const char* bytes, std::size_t first, std::size_t last, std::uint64_t* newline,
                          std::uint64_t* word);

template <word_rule::BlockMasks (*classify_block)(const char*)>
[[gnu::always_inline]] inline void classify_blocks(const char* bytes, std::size_t first, std::size_t last,
                                                   std::uint64_t* newline, std::uint64_t* word) {
  for (std::size_t block = first; block < last; ++block) {
    const auto masks = classify_block(bytes + block * word_rule::block_size);
    newline[block] = masks.newline;
    word[block] = masks.word;
  }
}

void classify_blocks_scalar(const char* bytes, std::size_t first, std::size_t last, std::uint64_t* newline,
                            std::uint64_t* word) {
  classify_blocks<word_rule::classify_scalar>(bytes, first, last, newline, word);
}

struct Output {
  int fd;
  std::vector<char> bytes;
  std::size_t used;
};

void flush(Output& out) {
  if (out.used > 0 && !fdio::write_all(out.fd, out.bytes.data(), out.used)) {
    fail(exit_failure, "wordpick: write error", errno);
  }
  out.used = 0;
}

void put(Output& out, const char* data, std::size_t size) {
  if (size > out.bytes.size() - out.used) {
    flush(out);
    if (size >= out.bytes.size()) {
      if (!fdio::write_all(out.fd, data, size)) fail(exit_failure, "wordpick: write error", errno);
      return;
    }
  }
  std::memcpy(out.bytes.data() + out.used, data, size);
  out.used += size;
}

[[gnu::always_inline]] inline void put(Output& out, char c) {
  if (out.used == out.bytes.size()) flush(out);
  out.bytes[out.used++] = c;
}

// The bytes read but not yet consumed are [begin, end); the two bitmaps classify every byte
// below `end`. No newline lies in [begin, searched).
struct Input {
  int fd;
  std::size_t capacity;
  std::vector<char> bytes;
  std::vector<std::uint64_t> newline;
  std::vector<std::uint64_t> word;
  std::size_t begin;
  std::size_t end;
  std::size_t searched;
};

void resize(Input& in, std::size_t capacity) {
  in.capacity = capacity;
  in.bytes.resize(capacity + padding);
  in.newline.resize((capacity + padding) / bits);
  in.word.resize((capacity + padding) / bits);
}

// Classifies the bytes [from, to) that have just arrived. Whole blocks are classified, so the
// bytes after `to` in the last one are zeroed first: word bytes, never newlines.
void classify(Input& in, Classify classify_range, std::size_t from, std::size_t to) {
  const std::size_t blocks_end = (to + bits - 1) / bits;
  std::memset(in.bytes.data() + to, 0, blocks_end * bits - to);
  classify_range(in.bytes.data(), from / bits, blocks_end, in.newline.data(), in.word.data());
}

// Moves the unfinished line to the front and makes sure at least half the buffer is free for
// the next read, so reads stay large while a long line builds up.
void make_room(Input& in, Classify classify_range) {
  const std::size_t pending = in.end - in.begin;
  if (in.begin > 0) {
    std::memmove(in.bytes.data(), in.bytes.data() + in.begin, pending);
    in.searched = in.searched > in.begin ? in.searched - in.begin : 0;
    in.begin = 0;
    in.end = pending;
    if (pending > 0) classify(in, classify_range, 0, pending);
  }
  if (in.capacity - in.end < in.capacity / 2) resize(in, in.capacity * 2);
}

// The first clear bit at or after `from`; the caller knows that one comes.
std::size_t next_clear(const std::uint64_t* mask, std::size_t from) {
  std::size_t index = from / bits;
  std::uint64_t rest = ~mask[index] & (~std::uint64_t{0} << (from % bits));
  while (rest == 0) rest = ~mask[++index];
  return index * bits + static_cast<std::size_t>(std::countr_zero(rest));
}

// The 64 bits of `mask` that stand for the bytes [pos, pos + 64).
[[gnu::always_inline]] inline std::uint64_t window(const std::uint64_t* mask, std::size_t pos) {
  const std::size_t index = pos / bits;
  const std::size_t shift = pos % bits;
  // The next word goes in by two shifts, so that neither is by 64 when `shift` is 0.
  return (mask[index] >> shift) | ((mask[index + 1] << 1) << (bits - 1 - shift));
}

struct Span {
  std::size_t begin;
  std::size_t end;
};

// Finds the wanted words of the line [pos, newline), 64 bytes at a time: a word starts at a word
// byte after a non-word byte, and a window in which no wanted word starts costs one popcount.
// The scan stops at the last wanted word, since the words after it cannot change the output.
// Returns how many of the wanted words the line has.
[[gnu::always_inline]] inline std::size_t find_words(const std::uint64_t* word, std::size_t pos,
                                                     std::size_t newline, const std::size_t* wanted,
                                                     std::size_t wanted_count, Span* found) {
  std::size_t count = 0;
  std::size_t index = 0;
  std::uint64_t carry = 0;  // the byte before the window is a word byte
  for (; pos < newline; pos += bits) {
    std::uint64_t bytes = window(word, pos);
    if (newline - pos < bits) bytes &= (std::uint64_t{1} << (newline - pos)) - 1;
    std::uint64_t starts = bytes & ~((bytes << 1) | carry);
    carry = bytes >> (bits - 1);
    const auto here = static_cast<std::size_t>(std::popcount(starts));
    if (index + here <= wanted[count]) {
      index += here;
      continue;
    }
    for (; starts != 0; starts &= starts - 1, ++index) {
      if (index != wanted[count]) continue;
      const auto offset = static_cast<std::size_t>(std::countr_zero(starts));
      const auto length = static_cast<std::size_t>(std::countr_zero(~(bytes >> offset)));
      const std::size_t begin = pos + offset;
      // A word that reaches the end of the window may go on past it.
      found[count] = {begin, offset + length == bits ? next_clear(word, begin) : begin + length};
      if (++count == wanted_count) return count;
    }
  }
  return count;
}

// The line loop keeps what it reads often in locals: every byte it stores into the output may,
// as far as the compiler knows, alias the vectors and structs it came from.
struct LineScan {
  const char* bytes;
  const std::uint64_t* word;
  const std::size_t* wanted;
  std::size_t wanted_count;
  const std::size_t* slot;
  const std::size_t* slot_end;
  Span* found;
  // Output for one line is at most this many bytes per input byte: each selected word and its
  // space fit in the line and its newline, once per column argument.
  std::size_t columns;
};

// Writes the selected words of the line [begin, newline), each followed by a space, then a newline.
[[gnu::always_inline]] inline void pick_line(const LineScan& scan, std::size_t begin, std::size_t newline,
                                             Output& out) {
  const std::size_t count =
      scan.wanted_count == 0 ? 0 : find_words(scan.word, begin, newline, scan.wanted, scan.wanted_count, scan.found);
  constexpr std::size_t short_word = 16;
  const std::size_t most = (newline - begin + 1) * scan.columns + 1 + short_word;
  if (most > out.bytes.size() - out.used) {
    // Near the end of the output buffer, or a long line: the careful path.
    for (const std::size_t* slot = scan.slot; slot != scan.slot_end; ++slot) {
      if (*slot < count) {
        const Span span = scan.found[*slot];
        put(out, scan.bytes + span.begin, span.end - span.begin);
        put(out, ' ');
      }
    }
    put(out, '\n');
    return;
  }
  char* to = out.bytes.data() + out.used;
  for (const std::size_t* slot = scan.slot; slot != scan.slot_end; ++slot) {
    if (*slot < count) {
      const Span span = scan.found[*slot];
      const std::size_t size = span.end - span.begin;
      // Most words are short, and one fixed 16-byte copy is cheaper than a call to memcpy; the
      // input buffer's padding leaves room to read that far past any word.
      if (size < short_word) {
        std::memcpy(to, scan.bytes + span.begin, short_word);
      } else {
        std::memcpy(to, scan.bytes + span.begin, size);
      }
      to += size;
      *to++ = ' ';
    }
  }
  *to++ = '\n';
  out.used = static_cast<std::size_t>(to - out.bytes.data());
}

// Writes the complete lines that have arrived, walking the newline bitmap. True when an empty
// line ended the run; `begin` is then just past it.
[[gnu::always_inline]] inline bool pick_lines(Input& in, const Selection& selection, std::vector<Span>& found,
                                              Output& out) {
  const LineScan scan{in.bytes.data(),
                      in.word.data(),
                      selection.wanted.data(),
                      selection.wanted.size(),
                      selection.slot.data(),
                      selection.slot.data() + selection.slot.size(),
                      found.data(),
                      selection.slot.size()};
  const std::uint64_t* newlines = in.newline.data();
  const std::size_t end = in.end;
  std::size_t begin = in.begin;
  const std::size_t from = std::max(begin, in.searched);
  std::size_t index = from / bits;
  std::uint64_t pending = newlines[index] & (~std::uint64_t{0} << (from % bits));
  for (;;) {
    while (pending == 0) {
      if (++index * bits >= end) {
        in.begin = begin;
        in.searched = end;
        return false;
      }
      pending = newlines[index];
    }
    const std::size_t newline = index * bits + static_cast<std::size_t>(std::countr_zero(pending));
    pending &= pending - 1;
    if (newline == begin) {
      in.begin = newline + 1;
      return true;
    }
    pick_line(scan, begin, newline, out);
    begin = newline + 1;
  }
}

using PickLines = bool (*)(Input&, const Selection&, std::vector<Span>&, Output&);

bool pick_lines_baseline(Input& in, const Selection& selection, std::vector<Span>& found, Output& out) {
  return pick_lines(in, selection, found, out);
}

#if defined(__x86_64__)
void classify_blocks_sse2(const char* bytes, std::size_t first, std::size_t last, std::uint64_t* newline,
                          std::uint64_t* word) {
  classify_blocks<word_rule::classify_sse2>(bytes, first, last, newline, word);
}

__attribute__((target("avx2"))) void classify_blocks_avx2(const char* bytes, std::size_t first,
                                                          std::size_t last, std::uint64_t* newline,
                                                          std::uint64_t* word) {
  classify_blocks<word_rule::classify_avx2>(bytes, first, last, newline, word);
}

// The same loop, compiled for the processors that have AVX2: they also count and find bits in
// one instruction each.
__attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt"))) bool pick_lines_avx2(Input& in, const Selection& selection,
                                                                             std::vector<Span>& found,
                                                                             Output& out) {
  return pick_lines(in, selection, found, out);
}
#endif

struct Engine {
  Classify classify;
  PickLines pick_lines;
};

Engine engine(Scan scan) {
#if defined(__x86_64__)
  if (scan == Scan::fastest) {
    if (word_rule::cpu_has_avx2()) return {classify_blocks_avx2, pick_lines_avx2};
    return {classify_blocks_sse2, pick_lines_baseline};
  }
#endif
  (void)scan;
  return {classify_blocks_scalar, pick_lines_baseline};
}

}  // namespace

int pick_columns(int in_fd, int out_fd, const Selection& selection, Scan scan) {
  const Engine use = engine(scan);
  Output out{out_fd, {}, 0};
  try {
    out.bytes.resize(output_capacity);
    Input in{in_fd, 0, {}, {}, {}, 0, 0, 0};
    resize(in, initial_capacity);
    std::vector<Span> found(selection.wanted.size());
    for (;;) {
      // Whatever this input has produced reaches the output before we may wait for more.
      flush(out);
      make_room(in, use.classify);
      const ssize_t n = fdio::read_some(in_fd, in.bytes.data() + in.end, in.capacity - in.end);
      if (n < 0) fail(exit_failure, "wordpick: read error", errno);
      if (n == 0) break;
      classify(in, use.classify, in.end, in.end + static_cast<std::size_t>(n));
      in.end += static_cast<std::size_t>(n);
      if (use.pick_lines(in, selection, found, out)) {
        flush(out);
        fdio::give_back(in_fd, in.end - in.begin);
        return exit_ok;
      }
    }
    if (in.begin < in.end) {
      // The last line lacks its newline; supplying one lets it take the same path as the others.
      in.bytes[in.end] = '\n';
      classify(in, use.classify, in.end, in.end + 1);
      ++in.end;
      use.pick_lines(in, selection, found, out);
    }
    flush(out);
    return exit_ok;
  } catch (const std::bad_alloc&) {
    flush(out);
    fail(exit_failure, "out of memory");
  }
}

}  // namespace wordpick
