// The choice among the counter's engines: every engine this build has, in the order of
// engines::table (common/engines.h), which the tests hold this list to.
#include "count_engine.h"

namespace wordtally {

std::span<const Engine> all_engines() {
  static const Engine built[] = {
#if defined(WORDTOOLS_X86)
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

const Engine& fastest_engine() { return engines::fastest("wordtally", all_engines()); }

}  // namespace wordtally
