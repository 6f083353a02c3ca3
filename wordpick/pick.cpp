// The driver: read a block, let the engine write its complete lines, go on with a long line.
#include "pick.h"

#include <cerrno>
#include <new>

#include "fdio.h"
#include "platform.h"
#include "report.h"

namespace wordpick {
namespace {

// Moves the unfinished line to the front. It is at most half the buffer (a longer one is taken
// as a long line), so at least half is free for the next read, and reads stay large.
void make_room(Input& in, const Engine& engine) {
  if (in.begin == 0) return;
  const std::size_t pending = in.end - in.begin;
  std::memmove(in.bytes.get(), in.bytes.get() + in.begin, pending);
  in.searched = in.searched > in.begin ? in.searched - in.begin : 0;
  in.begin = 0;
  in.end = pending;
  if (pending > 0) engine.mark_newlines(in, 0, pending);
}

// Goes on with a long line: takes what has arrived of it, and writes it once its newline is in.
// True when it ended; `begin` is then just past its newline.
bool continue_long_line(Input& in, LongLine& line, const Selection& selection, const Engine& engine,
                        Output& out) {
  const std::size_t newline = first_newline(in);
  engine.feed_long_line(line, selection, in.bytes.get(), in.begin, newline);
  in.begin = in.searched = newline;
  if (newline == in.end) return false;
  put_long_line(line, selection, out);
  in.begin = in.searched = newline + 1;
  return true;
}

// What the batch of lines that have arrived is like, to the engines of the run: its length judged
// once, by the first.
BatchShape batch_shape(const Input& in, const ColumnPlan& plan, const RunEngines& engines) {
  BatchShape shape = engines[0]->shape(in, plan);
  for (std::size_t slot = 1; slot < engine_slots; ++slot) {
    if (engines[slot] != nullptr) shape.takes[slot] = engines[slot]->takes(plan, shape.length);
  }
  return shape;
}

// Writes the complete lines that have arrived with the strategy `choice` takes for them, and tells
// it what each batch cost, less the time its writes waited: one batch, or several where it tries
// a strategy on a slice of them. True when an empty line ended the run.
bool pick_lines(Input& in, const ColumnPlan& plan, LineWords& words, std::size_t repeats, Output& out,
                const RunEngines& engines, StrategyChoice& choice) {
  const Clock clock = choice.clock();
  for (;;) {
    const BatchShape shape = batch_shape(in, plan, engines);
    const std::size_t begin = in.begin;
    const std::size_t from = std::max(in.begin, in.searched);
    const std::size_t arrived = in.end - std::min(from, in.end);
    const StrategyChoice::Pick pick = choice.choose(shape, arrived);
    const std::size_t until = pick.bytes < arrived ? from + pick.bytes : in.end;
    const Engine& engine = *engines[pick.candidate.engine];
    const std::uint64_t waited = out.waited;
    const std::uint64_t start = clock();
    const bool ended =
        engine.pick_lines(in, plan, words, repeats, out, {shape.length, pick.candidate.strategy, until});
    const std::uint64_t ticks = clock() - start;
    choice.record(shape, pick, in.begin - begin, ticks - std::min(ticks, out.waited - waited));
    if (ended || in.searched == in.end) return ended;
  }
}

}  // namespace

BufferSizes buffer_sizes(int in) {
  BufferSizes sizes;
  // A pipe of 64 KiB wakes both ends sixteen times as often as one of 1 MiB.
  constexpr int pipe_size = 1 << 20;
  if (platform::grow_pipe(in, pipe_size)) sizes.input = std::size_t{2} * pipe_size;
  return sizes;
}

int pick_columns(int in_fd, int out_fd, const Selection& selection, const Engine& engine, BufferSizes sizes) {
  StrategyChoice choice;
  return pick_columns(in_fd, out_fd, selection, {&engine, nullptr}, sizes, choice);
}

int pick_columns(int in_fd, int out_fd, const Selection& selection, const Engine& engine, BufferSizes sizes,
                 StrategyChoice& choice) {
  return pick_columns(in_fd, out_fd, selection, {&engine, nullptr}, sizes, choice);
}

int pick_columns(int in_fd, int out_fd, const Selection& selection, const RunEngines& engines,
                 BufferSizes sizes, StrategyChoice& choice) {
  constexpr std::size_t block = word_rule::block_size;
  const Engine& engine = *engines[0];
  Output out{out_fd, nullptr, std::max<std::size_t>(sizes.output, 1), 0, choice.clock()};
  try {
    out.bytes = fdio::buffer(out.size);
    Input in = make_input(std::max<std::size_t>((sizes.input + block - 1) / block, 1) * block);
    PlanStorage storage = plan_storage(selection);
    const ColumnPlan plan = column_plan(storage, in.bytes.get(), selection);
    LineWords words = line_words(storage);
    const std::size_t repeats = most_repeats(selection);
    LongLine line = long_line_for(selection);
    for (;;) {
      // Whatever this input has produced reaches the output before we may wait for more.
      flush(out);
      make_room(in, engine);
      const ssize_t n = fdio::read_some(in_fd, in.bytes.get() + in.end, in.capacity - in.end);
      if (n < 0) fail(exit_failure, "wordpick: read error", errno);
      if (n == 0) break;
      engine.mark_newlines(in, in.end, in.end + static_cast<std::size_t>(n));
      in.end += static_cast<std::size_t>(n);
      if (line.active && !continue_long_line(in, line, selection, engine, out)) continue;
      if (pick_lines(in, plan, words, repeats, out, engines, choice)) {
        flush(out);
        fdio::give_back(in_fd, in.end - in.begin);
        return exit_ok;
      }
      if (in.end - in.begin > in.capacity / 2) {
        line.active = true;
        continue_long_line(in, line, selection, engine, out);
      }
    }
    if (line.active) {
      put_long_line(line, selection, out);
    } else if (in.begin < in.end) {
      // The last line lacks its newline; supplying one lets it take the same path as the others.
      in.bytes[in.end] = '\n';
      engine.mark_newlines(in, in.end, in.end + 1);
      ++in.end;
      pick_lines(in, plan, words, repeats, out, engines, choice);
    }
    flush(out);
    return exit_ok;
  } catch (const std::bad_alloc&) {
    flush(out);
    fail(exit_failure, "out of memory");
  }
}

}  // namespace wordpick
