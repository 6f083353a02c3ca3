// An engine of the counter: its kernel compiled for one instruction set (each file in engines/
// makes one from count_kernels.h), and the choice among those this build has (engines.cpp).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "bits.h"
#include "engines.h"
#include "tally.h"
#include "word_rule.h"

namespace wordtally {

struct Engine {
  engines::Id id;
  void (*count_chunk)(Tally& tally, const char* chunk, std::size_t size);
};

extern const Engine plain_engine;
extern const Engine portable_engine;
#if defined(WORDTOOLS_X86)
extern const Engine sse2_engine;
extern const Engine avx2_engine;
#endif
#if defined(WORDTOOLS_NEON)
extern const Engine neon_engine;
#endif

// Every engine this build has, fastest first, and the fastest this processor runs. All count as
// wordtally's own GetNumWords (wordtally.h) does.
std::span<const Engine> all_engines();
const Engine& fastest_engine();

}  // namespace wordtally
