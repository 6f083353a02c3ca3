// What the line kernels use that is not itself a kernel. Each kernel includes this before its
// engine's target region opens, so everything here is compiled for every processor: nothing built
// for AVX2 can become the one copy of an inline function that the linker keeps for all engines.
#pragma once

#include "engine_region.h"
#include "line_engine.h"

namespace wordpick {

// The kernels classify 64 bytes at a time, a bit for each in one bitmap word.
inline constexpr std::size_t block = word_rule::block_size;

}  // namespace wordpick
