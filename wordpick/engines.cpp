// The choice among the engines: every engine this build has, fastest first. A new instruction set
// is a file of its own in engines/, a line here, a target string in engines.h and its
// classifiers beside the word rule.
#include "line_engine.h"

namespace wordpick {

std::span<const Engine> all_engines() {
  static const Engine built[] = {
#if defined(WORDTOOLS_AVX512)
    avx512_engine,
#endif
#if defined(WORDTOOLS_DEPOSIT)
    avx2_deposit_engine,
#endif
#if defined(WORDTOOLS_X86)
    avx2_bmi_engine,
    avx2_engine,
    sse2_engine,
#endif
#if defined(WORDTOOLS_NEON)
    neon_engine,
#endif
    portable_engine,
    plain_engine,
  };
  return built;
}

const Engine& fastest_engine() { return engines::fastest(all_engines()); }

}  // namespace wordpick
