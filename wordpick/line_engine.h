// An engine: the line loop's kernels compiled for one instruction set (each file in engines/
// makes one from line_kernels.h), and the choice among those this build has (engines.cpp).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "bits.h"
#include "engines.h"
#include "input.h"
#include "line_scan.h"
#include "long_line.h"
#include "output.h"
#include "selection.h"
#include "word_rule.h"

namespace wordpick {

// The ways a batch of lines can be written (kernels/strategies.h, where each says when it applies),
// by name, so that tests and diagnostics can ask which one a batch takes.
enum class StrategyId {
  compacted,
  column_by_blocks,
  column_in_window,
  first_window,
  in_order,
  whole_line,
  reverse_order,
  many_columns,
};
inline constexpr std::size_t strategy_count = static_cast<std::size_t>(StrategyId::many_columns) + 1;
inline constexpr std::string_view strategy_names[strategy_count] = {
    "compacted", "column_by_blocks", "column_in_window", "first_window",
    "in_order",  "whole_line",       "reverse_order",    "many_columns",
};
constexpr std::string_view strategy_name(StrategyId id) {
  return strategy_names[static_cast<std::size_t>(id)];
}

struct Engine {
  engines::Id id;
  // Marks the newlines among the bytes [from, to) of the input that have just arrived.
  void (*mark_newlines)(Input& in, std::size_t from, std::size_t to);
  // Writes the complete lines that have arrived; true when an empty line ended the run.
  // `repeats` is the most times any column is named, which bounds a line's output.
  bool (*pick_lines)(Input& in, const LineScan& scan, std::size_t repeats, Output& out);
  // The strategy that the next call of pick_lines would write its batch of lines with.
  StrategyId (*strategy)(const Input& in, const LineScan& scan);
  // Takes the piece [pos, to) of a long line, keeping its wanted words.
  void (*feed_long_line)(LongLine& line, const Selection& selection, const char* bytes, std::size_t pos,
                         std::size_t to);
};

extern const Engine plain_engine;
extern const Engine portable_engine;
#if defined(WORDTOOLS_X86)
extern const Engine sse2_engine;
extern const Engine avx2_engine;
extern const Engine avx2_bmi_engine;
#endif
#if defined(WORDTOOLS_DEPOSIT)
extern const Engine avx2_deposit_engine;
#endif
#if defined(WORDTOOLS_AVX512)
extern const Engine avx512_engine;
#endif
#if defined(WORDTOOLS_NEON)
extern const Engine neon_engine;
#endif

// Every engine this build has, fastest first, and the fastest this processor runs.
std::span<const Engine> all_engines();
const Engine& fastest_engine();

}  // namespace wordpick
