// The line loop's kernels, written once over an instruction-set traits type `Isa` (its block
// classifiers `newline_mask` and `word_mask`, and `nth_bit`, which finds a word start by rank).
//
// Each file in engines/ includes this one after naming its engine's namespace and target string
// (engine_region.h), so that every function here is compiled for that engine's instructions and
// named apart from the other engines' copies. The pieces of the loop are in kernels/, each on its
// own: finding a line's wanted words 64 bytes at a time (find_words.h), settling a line from its
// first window (window.h), the walk over the newline bitmap (walk.h), one column a block at a time
// (column_blocks.h), short lines by compaction (compaction.h) and with every word start numbered
// at once (numbering.h), the strategies and the one list that names them (strategies.h), and long
// lines in pieces (long_line.h).
#ifndef WORDPICK_LINE_KERNELS_H
#define WORDPICK_LINE_KERNELS_H

#include "kernels/base.h"
#include "kernels/long_line.h"
#include "kernels/strategies.h"
#include "kernels/walk.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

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

// What the batch of lines that have arrived is like: their length, judged from the first of them,
// and the strategies that take it.
template <class Isa>
BatchShape batch_shape(const Input& in, const ColumnPlan& plan) {
  return LineStrategies<Isa>::shape(plan,
                                    line_length(in.newline.get(), std::max(in.begin, in.searched), in.end));
}

// The strategies that take a batch of lines of `length`, whose length another engine judged.
template <class Isa>
StrategySet batch_takes(const ColumnPlan& plan, LineLength length) {
  return LineStrategies<Isa>::takes(plan, length);
}

// Writes the complete lines that have arrived, or those before `batch.until`, walking the newline
// bitmap. True when an empty line ended the run; `begin` is then just past it. (line_engine.h
// states what a batch keeps to.)
template <class Isa>
bool pick_lines_of_batch(Input& in, const ColumnPlan& plan, LineWords& line, std::size_t repeats, Output& out,
                         BatchPlan batch) {
  const std::size_t from = std::max(in.begin, in.searched);
  if (from >= in.end) return false;
  // The bitmap word at `end` covers the zeroed bytes past it too; a newline is marked there
  // until more bytes arrive and that word is marked again.
  in.newline[in.end / block] |= std::uint64_t{1} << (in.end % block);
  Walk walk{in.begin, from / block, in.newline[from / block] & bits::at_or_above(from % block)};
  char* to = out.bytes.get() + out.used;
  const BatchLoop loop = LineStrategies<Isa>::loop(batch.strategy, plan, batch.length);
  const std::size_t first = in.begin;
  const std::size_t until = std::min(batch.until, in.end);
  // The room is reckoned for the worst case from where the walk starts, so a line at the limit
  // may well fit in what is really left: it is measured again, and takes the careful path only
  // if it still may not fit.
  const auto limit_from = [&](std::size_t begin) {
    const std::size_t room = out.size - out.used;
    return std::min(room_ends(begin, repeats, room > loop.overrun ? room - loop.overrun : 0), until);
  };
  std::size_t limit = limit_from(walk.begin);
  for (;;) {
    const Stop stop = loop.lines_before(plan, line, in.newline.get(), limit, walk, to);
    if (stop == Stop::empty_line) {
      in.begin = walk.begin;
      out.used = static_cast<std::size_t>(to - out.bytes.get());
      return true;
    }
    const std::size_t newline = walk.index * block + static_cast<std::size_t>(std::countr_zero(walk.pending));
    if (stop == Stop::past_window) {
      lacks_words(plan, line, find_words<Isa>(plan, line, walk.begin, newline));
      to = put_words(plan, line, to);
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
      if (newline >= until && walk.begin > first) {
        in.begin = in.searched = walk.begin;
        return false;
      }
      put_words_carefully(plan, line, find_words<Isa>(plan, line, walk.begin, newline), out);
      to = out.bytes.get() + out.used;
      limit = limit_from(newline + 1);
    }
    walk.begin = newline + 1;
    walk.pending &= walk.pending - 1;
  }
}

template <class Isa>
bool pick_lines(Input& in, const ColumnPlan& plan, LineWords& line, std::size_t repeats, Output& out,
                BatchPlan batch) {
  batch_starts(in, out);
#if defined(WORDTOOLS_CHECK_BATCHES)
  assert((batch_shape<Isa>(in, plan).takes[0] & strategy_bit(batch.strategy)) != 0);
#endif
  const bool ended = pick_lines_of_batch<Isa>(in, plan, line, repeats, out, batch);
  batch_ends(in, out, ended);
  return ended;
}

// The engine these kernels make for `Isa`.
template <class Isa>
constexpr Engine engine(engines::Id id) noexcept {
  return {id,
          LineStrategies<Isa>::available(),
          mark_newlines<Isa>,
          batch_shape<Isa>,
          batch_takes<Isa>,
          pick_lines<Isa>,
          feed_long_line<Isa>};
}

WORDTOOLS_ENGINE_END
#endif  // WORDPICK_LINE_KERNELS_H
