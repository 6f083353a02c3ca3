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

void put(Output& out, char c) {
  if (out.used == out.bytes.size()) flush(out);
  out.bytes[out.used++] = c;
}

// The bytes read but not yet consumed are [begin, end), and the newline bitmap covers every byte
// below `end`. No newline lies in [begin, searched).
struct Input {
  std::size_t capacity;
  std::vector<char> bytes;
  std::vector<std::uint64_t> newline;
  std::size_t begin;
  std::size_t end;
  std::size_t searched;
};

void resize(Input& in, std::size_t capacity) {
  in.capacity = capacity;
  in.bytes.resize(capacity + padding);
  in.newline.resize((capacity + padding) / bits);
}

// Marks the newlines among the bytes [from, to) that have just arrived. Whole blocks are marked,
// so the bytes after `to` in the last one are zeroed first.
template <std::uint64_t (*newline_mask)(const char*)>
[[gnu::always_inline]] inline void mark_newlines(Input& in, std::size_t from, std::size_t to) {
  const std::size_t blocks_end = (to + bits - 1) / bits;
  std::memset(in.bytes.data() + to, 0, blocks_end * bits - to);
  for (std::size_t block = from / bits; block < blocks_end; ++block) {
    in.newline[block] = newline_mask(in.bytes.data() + block * bits);
  }
}

struct Span {
  std::size_t begin;
  std::size_t end;
};

// The line loop keeps what it reads often in locals: every byte it stores into the output may,
// as far as the compiler knows, alias the vectors and structs it came from.
struct LineScan {
  const char* bytes;
  const std::size_t* wanted;
  std::size_t wanted_count;
  const std::size_t* slot;
  const std::size_t* slot_end;
  Span* found;
};

// Finds the wanted words of the line [pos, newline), 64 bytes at a time: a word starts at a word
// byte after a non-word byte, and a window in which no wanted word starts costs one popcount.
// The scan stops at the last wanted word, since the words after it cannot change the output.
// Returns how many of the wanted words the line has.
template <std::uint64_t (*word_mask)(const char*)>
[[gnu::always_inline]] inline std::size_t find_words(const LineScan& scan, std::size_t pos,
                                                     std::size_t newline) {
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
    if (index + here <= scan.wanted[count]) {
      index += here;
      continue;
    }
    for (; starts != 0; starts &= starts - 1, ++index) {
      if (index != scan.wanted[count]) continue;
      const auto offset = static_cast<std::size_t>(std::countr_zero(starts));
      const auto length = static_cast<std::size_t>(std::countr_zero(~(bytes >> offset)));
      std::size_t end = pos + offset + length;
      // A word that reaches the end of the window may go on past it, up to the newline at most.
      if (offset + length == bits) {
        std::uint64_t more;
        while ((more = word_mask(scan.bytes + end)) == ~std::uint64_t{0}) end += bits;
        end += static_cast<std::size_t>(std::countr_zero(~more));
      }
      scan.found[count] = {pos + offset, end};
      if (++count == scan.wanted_count) return count;
    }
  }
  return count;
}

// Writes the selected words of a line, each followed by a space, then a newline, through the
// checked path: near the end of the output buffer, or for a long line.
[[gnu::noinline]] void put_words_carefully(const LineScan& scan, std::size_t count, Output& out) {
  for (const std::size_t* slot = scan.slot; slot != scan.slot_end; ++slot) {
    if (*slot < count) {
      const Span span = scan.found[*slot];
      put(out, scan.bytes + span.begin, span.end - span.begin);
      put(out, ' ');
    }
  }
  put(out, '\n');
}

// The same, into an output buffer known to have room; returns the end of what it wrote.
[[gnu::always_inline]] inline char* put_words(const LineScan& scan, std::size_t count, char* to) {
  for (const std::size_t* slot = scan.slot; slot != scan.slot_end; ++slot) {
    if (*slot < count) {
      const Span span = scan.found[*slot];
      const std::size_t size = span.end - span.begin;
      // Most words are short, and one fixed-size copy is cheaper than a call to memcpy; the input
      // buffer's padding leaves room to read that far past any word.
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
  return to;
}

// True when the selected words of a line of `length` bytes, newline included, fit in `room`: each
// column writes at most the line and a space, and the fast copy may write `short_word` bytes past
// the end. The product is checked, as it may wrap where size_t has 32 bits.
[[gnu::always_inline]] inline bool certainly_fits(std::size_t length, std::size_t columns, std::size_t room) {
  std::size_t need;
  return !__builtin_mul_overflow(length, columns, &need) && room > short_word && need < room - short_word;
}

// Writes the complete lines that have arrived, walking the newline bitmap. True when an empty
// line ended the run; `begin` is then just past it.
template <std::uint64_t (*word_mask)(const char*)>
[[gnu::always_inline]] inline bool pick_lines(Input& in, const Selection& selection, std::vector<Span>& found,
                                              Output& out) {
  const LineScan scan{in.bytes.data(),
                      selection.wanted.data(),
                      selection.wanted.size(),
                      selection.slot.data(),
                      selection.slot.data() + selection.slot.size(),
                      found.data()};
  // Each selected word and its space fit in the line and its newline, once per column.
  const std::size_t columns = selection.slot.size();
  char* const output = out.bytes.data();
  const std::size_t output_size = out.bytes.size();
  std::size_t used = out.used;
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
        out.used = used;
        return false;
      }
      pending = newlines[index];
    }
    const std::size_t newline = index * bits + static_cast<std::size_t>(std::countr_zero(pending));
    pending &= pending - 1;
    if (newline == begin) {
      in.begin = newline + 1;
      out.used = used;
      return true;
    }
    const std::size_t count = scan.wanted_count == 0 ? 0 : find_words<word_mask>(scan, begin, newline);
    if (certainly_fits(newline - begin + 1, columns, output_size - used)) {
      used = static_cast<std::size_t>(put_words(scan, count, output + used) - output);
    } else {
      out.used = used;
      put_words_carefully(scan, count, out);
      used = out.used;
    }
    begin = newline + 1;
  }
}

// One scanning kernel per instruction set, chosen once per run.
struct Engine {
  void (*mark_newlines)(Input& in, std::size_t from, std::size_t to);
  bool (*pick_lines)(Input& in, const Selection& selection, std::vector<Span>& found, Output& out);
};

void mark_newlines_scalar(Input& in, std::size_t from, std::size_t to) {
  mark_newlines<word_rule::newline_mask_scalar>(in, from, to);
}

bool pick_lines_scalar(Input& in, const Selection& selection, std::vector<Span>& found, Output& out) {
  return pick_lines<word_rule::word_mask_scalar>(in, selection, found, out);
}

void mark_newlines_portable(Input& in, std::size_t from, std::size_t to) {
  mark_newlines<word_rule::newline_mask_portable>(in, from, to);
}

bool pick_lines_portable(Input& in, const Selection& selection, std::vector<Span>& found, Output& out) {
  return pick_lines<word_rule::word_mask_portable>(in, selection, found, out);
}

#if defined(WORD_RULE_SSE2)
void mark_newlines_sse2(Input& in, std::size_t from, std::size_t to) {
  mark_newlines<word_rule::newline_mask_sse2>(in, from, to);
}

bool pick_lines_sse2(Input& in, const Selection& selection, std::vector<Span>& found, Output& out) {
  return pick_lines<word_rule::word_mask_sse2>(in, selection, found, out);
}
#endif

#if defined(WORD_RULE_AVX2)
// Processors with AVX2 also count and find bits in one instruction each.
#define WORDPICK_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt")))

WORDPICK_AVX2 void mark_newlines_avx2(Input& in, std::size_t from, std::size_t to) {
  mark_newlines<word_rule::newline_mask_avx2>(in, from, to);
}

WORDPICK_AVX2 bool pick_lines_avx2(Input& in, const Selection& selection, std::vector<Span>& found,
                                   Output& out) {
  return pick_lines<word_rule::word_mask_avx2>(in, selection, found, out);
}
#endif

#if defined(WORD_RULE_NEON)
void mark_newlines_neon(Input& in, std::size_t from, std::size_t to) {
  mark_newlines<word_rule::newline_mask_neon>(in, from, to);
}

bool pick_lines_neon(Input& in, const Selection& selection, std::vector<Span>& found, Output& out) {
  return pick_lines<word_rule::word_mask_neon>(in, selection, found, out);
}
#endif

Engine engine(Scan scan) {
  if (scan == Scan::plain) return {mark_newlines_scalar, pick_lines_scalar};
#if defined(WORD_RULE_AVX2)
  if (scan == Scan::fastest && word_rule::cpu_has_avx2()) return {mark_newlines_avx2, pick_lines_avx2};
#endif
#if defined(WORD_RULE_SSE2)
  if (scan == Scan::fastest) return {mark_newlines_sse2, pick_lines_sse2};
#endif
#if defined(WORD_RULE_NEON)
  if (scan == Scan::fastest) return {mark_newlines_neon, pick_lines_neon};
#endif
#if defined(WORDTOOLS_SCAN_PLAIN)
  return {mark_newlines_scalar, pick_lines_scalar};
#else
  return {mark_newlines_portable, pick_lines_portable};
#endif
}

// Moves the unfinished line to the front and makes sure at least half the buffer is free for
// the next read, so reads stay large while a long line builds up.
void make_room(Input& in, const Engine& use) {
  const std::size_t pending = in.end - in.begin;
  if (in.begin > 0) {
    std::memmove(in.bytes.data(), in.bytes.data() + in.begin, pending);
    in.searched = in.searched > in.begin ? in.searched - in.begin : 0;
    in.begin = 0;
    in.end = pending;
    if (pending > 0) use.mark_newlines(in, 0, pending);
  }
  if (in.capacity - in.end < in.capacity / 2) resize(in, in.capacity * 2);
}

}  // namespace

int pick_columns(int in_fd, int out_fd, const Selection& selection, Scan scan, BufferSizes sizes) {
  const Engine use = engine(scan);
  Output out{out_fd, {}, 0};
  try {
    out.bytes.resize(std::max<std::size_t>(sizes.output, 1));
    Input in{0, {}, {}, 0, 0, 0};
    resize(in, std::max<std::size_t>((sizes.input + bits - 1) / bits, 1) * bits);
    std::vector<Span> found(selection.wanted.size());
    for (;;) {
      // Whatever this input has produced reaches the output before we may wait for more.
      flush(out);
      make_room(in, use);
      const ssize_t n = fdio::read_some(in_fd, in.bytes.data() + in.end, in.capacity - in.end);
      if (n < 0) fail(exit_failure, "wordpick: read error", errno);
      if (n == 0) break;
      use.mark_newlines(in, in.end, in.end + static_cast<std::size_t>(n));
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
      use.mark_newlines(in, in.end, in.end + 1);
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
