#include "pick.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
  in.newline.reset(new std::uint64_t[(capacity + padding) / bits]);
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
  const LineScan scan{in.bytes.get(),
                      selection.wanted.data(),
                      selection.wanted.size(),
                      selection.slot.data(),
                      selection.slot.data() + selection.slot.size(),
                      found.data()};
  // Each selected word and its space fit in the line and its newline, once per column.
  const std::size_t columns = selection.slot.size();
  char* const output = out.bytes.get();
  const std::size_t output_size = out.size;
  std::size_t used = out.used;
  const std::uint64_t* newlines = in.newline.get();
  const std::size_t end = in.end;
  std::size_t begin = in.begin;
  const std::size_t from = std::max(begin, in.searched);
  if (from >= end) return false;  // the bitmap word at `end` may be stale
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
  void (*mark_newlines)(Input& in, std::size_t from, std::size_t to);
  bool (*pick_lines)(Input& in, const Selection& selection, std::vector<Span>& found, Output& out);
  void (*feed_long_line)(LongLine& line, const Selection& selection, const char* bytes, std::size_t pos,
                         std::size_t to);
};

// The kernels of one instruction set, each compiled with the target attributes in ATTRIBUTES.
// NOLINTBEGIN(bugprone-macro-parentheses): ATTRIBUTES is an attribute list, not an expression.
#define WORDPICK_ENGINE(NAME, ATTRIBUTES, NEWLINE_MASK, WORD_MASK)                                     \
  ATTRIBUTES void mark_newlines_##NAME(Input& in, std::size_t from, std::size_t to) {                  \
    mark_newlines<NEWLINE_MASK>(in, from, to);                                                         \
  }                                                                                                    \
  ATTRIBUTES bool pick_lines_##NAME(Input& in, const Selection& selection, std::vector<Span>& found,   \
                                    Output& out) {                                                     \
    return pick_lines<WORD_MASK>(in, selection, found, out);                                           \
  }                                                                                                    \
  ATTRIBUTES void feed_long_line_##NAME(LongLine& line, const Selection& selection, const char* bytes, \
                                        std::size_t pos, std::size_t to) {                             \
    feed_long_line<WORD_MASK>(line, selection, bytes, pos, to);                                        \
  }                                                                                                    \
  constexpr Engine NAME##_engine{mark_newlines_##NAME, pick_lines_##NAME, feed_long_line_##NAME};

// NOLINTEND(bugprone-macro-parentheses)

WORDPICK_ENGINE(scalar, , word_rule::newline_mask_scalar, word_rule::word_mask_scalar)
WORDPICK_ENGINE(portable, , word_rule::newline_mask_portable, word_rule::word_mask_portable)
#if defined(WORD_RULE_SSE2)
WORDPICK_ENGINE(sse2, , word_rule::newline_mask_sse2, word_rule::word_mask_sse2)
#endif
#if defined(WORD_RULE_AVX2)
// Processors with AVX2 also count and find bits in one instruction each.
WORDPICK_ENGINE(avx2, __attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt"))), word_rule::newline_mask_avx2,
                word_rule::word_mask_avx2)
#endif
#if defined(WORD_RULE_NEON)
WORDPICK_ENGINE(neon, , word_rule::newline_mask_neon, word_rule::word_mask_neon)
#endif

Engine engine(Scan scan) {
  const word_rule::Classifiers classifiers = scan == Scan::plain      ? word_rule::Classifiers::plain
                                             : scan == Scan::portable ? word_rule::Classifiers::portable
                                                                      : word_rule::fastest_classifiers();
  switch (classifiers) {
#if defined(WORD_RULE_AVX2)
    case word_rule::Classifiers::avx2:
      return avx2_engine;
#endif
#if defined(WORD_RULE_SSE2)
    case word_rule::Classifiers::sse2:
      return sse2_engine;
#endif
#if defined(WORD_RULE_NEON)
    case word_rule::Classifiers::neon:
      return neon_engine;
#endif
    case word_rule::Classifiers::plain:
      return scalar_engine;
    default:
      return portable_engine;
  }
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

int pick_columns(int in_fd, int out_fd, const Selection& selection, Scan scan, BufferSizes sizes) {
  const Engine use = engine(scan);
  Output out{out_fd, nullptr, std::max<std::size_t>(sizes.output, 1), 0};
  try {
    out.bytes = bytes_for_overwrite(out.size);
    Input in = make_input(std::max<std::size_t>((sizes.input + bits - 1) / bits, 1) * bits);
    std::vector<Span> found(selection.wanted.size());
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
      if (use.pick_lines(in, selection, found, out)) {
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
