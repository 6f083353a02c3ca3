// The choice among the engines: every engine this build has, in the order of engines::table
// (common/engines.h), which the tests hold this list to.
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

const Engine& fastest_engine() { return engines::fastest("wordpick", all_engines()); }

RunEngines run_engines() {
  const Engine& fastest = fastest_engine();
  if (engines::capped) return {&fastest, nullptr};
  for (const Engine& engine : all_engines()) {
    if (&engine != &fastest && engines::runs_here(engine.id)) return {&fastest, &engine};
  }
  return {&fastest, nullptr};
}

}  // namespace wordpick
