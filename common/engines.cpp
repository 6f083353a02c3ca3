// Whether this processor runs an engine: the check against the target strings of engines.h.
#include "engines.h"

namespace engines {

bool runs_here(Id id) {
  // A build for measuring holds the programs to the portable or the plain engine.
#if defined(WORDTOOLS_ENGINE_PLAIN)
  if (id != Id::plain) return false;
#elif defined(WORDTOOLS_ENGINE_PORTABLE)
  if (id != Id::plain && id != Id::portable) return false;
#endif
  const unsigned wanted = needs(id);
  const bool deposits = id == Id::avx512 || id == Id::avx2_deposit;
  return (cpu::features() & wanted) == wanted && (!deposits || cpu::fast_deposit());
}

}  // namespace engines
