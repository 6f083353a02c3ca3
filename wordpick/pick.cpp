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

void classify_scalar(const char* bytes, std::size_t first, std::size_t last, std::uint64_t* newline,
                     std::uint64_t* word) {
  for (std::size_t block = first; block < last; ++block) {
    const auto masks = word_rule::classify_scalar(bytes + block * word_rule::block_size);
    newline[block] = masks.newline;
    word[block] = masks.word;
  }
}

#if defined(__x86_64__)
static void classify_sse2(const char* bytes, std::size_t first, std::size_t last, std::uint64_t* newline,
                          std::uint64_t* word) {
  for (std::size_t block = first; block < last; ++block) {
    const auto masks = word_rule::classify_sse2(bytes + block * word_rule::block_size);
    newline[block] = masks.newline;
    word[block] = masks.word;
  }
}

__attribute__((target("avx2"))) static void classify_avx2(const char* bytes, std::size_t first,
                                                          std::size_t last, std::uint64_t* newline,
                                                          std::uint64_t* word) {
  for (std::size_t block = first; block < last; ++block) {
    const auto masks = word_rule::classify_avx2(bytes + block * word_rule::block_size);
    newline[block] = masks.newline;
    word[block] = masks.word;
  }
}
#endif

Classifier best_classifier() {
#if defined(__x86_64__)
  return word_rule::cpu_has_avx2() ? classify_avx2 : classify_sse2;
#else
  return classify_scalar;
#endif
}

namespace {

constexpr std::size_t bits = 64;
static_assert(word_rule::block_size == bits, "one mask word per classified block");

// Input is read in blocks of this size at least; a longer line grows the buffer to hold it.
constexpr std::size_t initial_capacity = 256 * 1024;
constexpr std::size_t output_capacity = 128 * 1024;
// Room past the capacity for classifying a whole last block and for a newline after a last line
// that lacks one.
constexpr std::size_t padding = word_rule::block_size;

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
void classify(Input& in, Classifier classify_blocks, std::size_t from, std::size_t to) {
  const std::size_t blocks_end = (to + bits - 1) / bits;
  std::memset(in.bytes.data() + to, 0, blocks_end * bits - to);
  classify_blocks(in.bytes.data(), from / bits, blocks_end, in.newline.data(), in.word.data());
}

// Moves the unfinished line to the front and makes sure at least half the buffer is free for
// the next read, so reads stay large while a long line builds up.
void make_room(Input& in, Classifier classify_blocks) {
  const std::size_t pending = in.end - in.begin;
  if (in.begin > 0) {
    std::memmove(in.bytes.data(), in.bytes.data() + in.begin, pending);
    in.searched = in.searched > in.begin ? in.searched - in.begin : 0;
    in.begin = 0;
    in.end = pending;
    if (pending > 0) classify(in, classify_blocks, 0, pending);
  }
  if (in.capacity - in.end < in.capacity / 2) resize(in, in.capacity * 2);
}

// The first set bit in [from, limit), or `limit` when there is none.
std::size_t next_set(const std::uint64_t* mask, std::size_t from, std::size_t limit) {
  std::size_t index = from / bits;
  std::uint64_t rest = mask[index] & (~std::uint64_t{0} << (from % bits));
  while (rest == 0) {
    if (++index * bits >= limit) return limit;
    rest = mask[index];
  }
  return std::min(index * bits + static_cast<std::size_t>(std::countr_zero(rest)), limit);
}

// The first clear bit at or after `from`; the caller knows that one comes.
std::size_t next_clear(const std::uint64_t* mask, std::size_t from) {
  std::size_t index = from / bits;
  std::uint64_t rest = ~mask[index] & (~std::uint64_t{0} << (from % bits));
  while (rest == 0) rest = ~mask[++index];
  return index * bits + static_cast<std::size_t>(std::countr_zero(rest));
}

struct Span {
  std::size_t begin;
  std::size_t end;
};

// Writes the selected words of the line [begin, newline). The scan stops at the last wanted word:
// the words after it cannot change the output.
void pick_line(const Input& in, std::size_t begin, std::size_t newline, const Selection& selection,
               std::vector<Span>& found, Output& out) {
  std::size_t count = 0;
  std::size_t index = 0;
  for (std::size_t pos = begin; count < selection.wanted.size(); ++index) {
    const std::size_t start = next_set(in.word.data(), pos, newline);
    if (start == newline) break;
    pos = next_clear(in.word.data(), start);
    if (index == selection.wanted[count]) found[count++] = {start, pos};
  }
  for (std::size_t slot : selection.slot) {
    if (slot < count) {
      put(out, in.bytes.data() + found[slot].begin, found[slot].end - found[slot].begin);
      put(out, ' ');
    }
  }
  put(out, '\n');
}

// Writes the complete lines that have arrived. True when an empty line ended the run; `begin` is
// then just past it.
bool pick_lines(Input& in, const Selection& selection, std::vector<Span>& found, Output& out) {
  for (;;) {
    const std::size_t newline = next_set(in.newline.data(), std::max(in.begin, in.searched), in.end);
    if (newline == in.end) {
      in.searched = in.end;
      return false;
    }
    const bool empty = newline == in.begin;
    if (!empty) pick_line(in, in.begin, newline, selection, found, out);
    in.begin = newline + 1;
    if (empty) return true;
  }
}

}  // namespace

int pick_columns(int in_fd, int out_fd, const Selection& selection, Classifier classify_blocks) {
  Output out{out_fd, {}, 0};
  try {
    out.bytes.resize(output_capacity);
    Input in{in_fd, 0, {}, {}, {}, 0, 0, 0};
    resize(in, initial_capacity);
    std::vector<Span> found(selection.wanted.size());
    for (;;) {
      // Whatever this input has produced reaches the output before we may wait for more.
      flush(out);
      make_room(in, classify_blocks);
      const ssize_t n = fdio::read_some(in_fd, in.bytes.data() + in.end, in.capacity - in.end);
      if (n < 0) fail(exit_failure, "wordpick: read error", errno);
      if (n == 0) break;
      classify(in, classify_blocks, in.end, in.end + static_cast<std::size_t>(n));
      in.end += static_cast<std::size_t>(n);
      if (pick_lines(in, selection, found, out)) {
        flush(out);
        fdio::give_back(in_fd, in.end - in.begin);
        return exit_ok;
      }
    }
    if (in.begin < in.end) {
      // The last line lacks its newline; supplying one lets it take the same path as the others.
      in.bytes[in.end] = '\n';
      classify(in, classify_blocks, in.end, in.end + 1);
      ++in.end;
      pick_lines(in, selection, found, out);
    }
    flush(out);
    return exit_ok;
  } catch (const std::bad_alloc&) {
    flush(out);
    fail(exit_failure, "out of memory");
  }
}

}  // namespace wordpick
