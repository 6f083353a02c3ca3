// The line strategies, each a small type that says when it applies and how it writes lines; the
// list at the end is the one place the choice among them is made.
// Included by line_kernels.h inside an engine's namespace and target region, after the pieces
// before it there; it includes nothing itself.
#pragma once

// A strategy has `applies<Isa>(scan, length)`: whether it takes a batch whose lines are of that
// length, for the arguments `scan` was made from, on an engine of `Isa`; and `overrun` where it
// writes past the end of its output. Then either
// - `put_line<Isa>(scan, first_column, begin, newline, to)`: writes the line [begin, newline) and
//   returns true, or returns false having written nothing where the line's first window cannot
//   settle it (pick_lines_before loops over lines with it; such a line is searched in full), or
// - `lines_before<Isa>(scan)`: a loop of its own that writes the batch.

// Short lines, a block at a time by compaction, on engines that compress bytes (compaction.h).
struct Compacted {
  static constexpr std::size_t overrun = block;  // whole vectors are stored
  template <class Isa>
  static bool applies(const LineScan& scan, LineLength length) {
    if constexpr (compresses<Isa>) {
      return Isa::compaction_pays(scan, length);
    } else {
      return false;
    }
  }
  template <class Isa>
  static LinesBefore lines_before(const LineScan& scan) {
    if constexpr (compresses<Isa>) {
      return lines_compacted<Isa>(scan.compaction_passes);
    } else {
      return nullptr;  // never chosen
    }
  }
};

// One of the first four columns, written once, on short lines: a block at a time.
struct ColumnByBlocks {
  template <class Isa>
  static bool applies(const LineScan& scan, LineLength length) {
    return scan.one_column && length == LineLength::short_lines;
  }
  template <class Isa>
  static LinesBefore lines_before(const LineScan& scan) {
    return column_by_blocks<Isa>(scan.wanted[0]);
  }
};

// The same on longer lines: from each line's first window.
struct ColumnInWindow {
  template <class Isa>
  static bool applies(const LineScan& scan, LineLength) {
    return scan.one_column;
  }
  template <class Isa>
  [[gnu::always_inline]] static bool put_line(const LineScan& scan, std::size_t first_column,
                                              std::size_t begin, std::size_t newline, char*& to) {
    return put_word_in_window<Isa>(scan.bytes + begin, newline - begin, first_column, to);
  }
};

// Up to four arguments, every wanted word among the first four: from each line's first window.
struct FirstWindow {
  template <class Isa>
  static bool applies(const LineScan& scan, LineLength) {
    return scan.within_window;
  }
  template <class Isa>
  [[gnu::always_inline]] static bool put_line(const LineScan& scan, std::size_t, std::size_t begin,
                                              std::size_t newline, char*& to) {
    return put_words_in_window<Isa>(scan, scan.bytes + begin, newline - begin, to);
  }
};

// Each column named once, in the line's order: each word written as soon as it is found.
struct InOrder {
  template <class Isa>
  static bool applies(const LineScan& scan, LineLength) {
    return scan.in_line_order;
  }
  template <class Isa>
  [[gnu::always_inline]] static bool put_line(const LineScan& scan, std::size_t, std::size_t begin,
                                              std::size_t newline, char*& to) {
    to = put_words_as_found<Isa>(scan, begin, newline, to);
    return true;
  }
};

// Up to four arguments in any order: the line's wanted words found, then written in argument order.
struct WholeLine {
  template <class Isa>
  static bool applies(const LineScan& scan, LineLength) {
    return scan.few_columns;
  }
  template <class Isa>
  [[gnu::always_inline]] static bool put_line(const LineScan& scan, std::size_t, std::size_t begin,
                                              std::size_t newline, char*& to) {
    lacks_words(scan, find_words<Isa>(scan, begin, newline));
    to = put_words(scan, to);
    return true;
  }
};

// Each column named once, in the reverse of the line's order: the words found, written last first.
struct ReverseOrder {
  template <class Isa>
  static bool applies(const LineScan& scan, LineLength) {
    return scan.reverse_line_order;
  }
  template <class Isa>
  [[gnu::always_inline]] static bool put_line(const LineScan& scan, std::size_t, std::size_t begin,
                                              std::size_t newline, char*& to) {
    to = put_words_reversed(scan, find_words<Isa, true>(scan, begin, newline), to);
    return true;
  }
};

// Any other list: the words found, and for each run of arguments in order the part the line has.
struct ManyColumns {
  template <class Isa>
  static bool applies(const LineScan&, LineLength) {
    return true;
  }
  template <class Isa>
  [[gnu::always_inline]] static bool put_line(const LineScan& scan, std::size_t, std::size_t begin,
                                              std::size_t newline, char*& to) {
    to = put_found_words(scan, find_words<Isa, true>(scan, begin, newline), to);
    return true;
  }
};

// A batch's loop, and how far past its output it may write.
struct LinesLoop {
  LinesBefore lines_before;
  std::size_t overrun;
};

// The loop of `Strategy` for a batch of lines of `length`.
template <class Isa, class Strategy>
LinesLoop loop_of(const LineScan& scan, LineLength length) {
  std::size_t overrun = 0;
  if constexpr (requires { Strategy::overrun; }) overrun = Strategy::overrun;
  if constexpr (requires { Strategy::template lines_before<Isa>(scan); }) {
    return {Strategy::template lines_before<Isa>(scan), overrun};
  } else {
    return {line_loop<Isa, Strategy>(length), overrun};
  }
}

// The loop of the first of `Strategies` that applies; the last applies to everything.
template <class Isa, class Strategy, class... Rest>
LinesLoop first_that_applies(const LineScan& scan, LineLength length) {
  if constexpr (sizeof...(Rest) == 0) {
    return loop_of<Isa, Strategy>(scan, length);
  } else {
    return Strategy::template applies<Isa>(scan, length) ? loop_of<Isa, Strategy>(scan, length)
                                                         : first_that_applies<Isa, Rest...>(scan, length);
  }
}

// The strategies, in the order they are tried for each batch of lines.
template <class Isa>
LinesLoop choose_lines_loop(const LineScan& scan, LineLength length) {
  return first_that_applies<Isa, Compacted, ColumnByBlocks, ColumnInWindow, FirstWindow, InOrder, WholeLine,
                            ReverseOrder, ManyColumns>(scan, length);
}
