// Whether this processor runs an engine: the check against the target strings of engines.h.
#include "engines.h"

#include <string>

#include "report.h"

namespace engines {

bool runs_here(Id id) {
  const Description& engine = describe(id);
  if (!engine.built || id < cap) return false;
  const unsigned wanted = needs(id);
  return (cpu::features() & wanted) == wanted && (!engine.deposits || cpu::fast_deposit());
}

void check_cap(std::string_view program) {
  if (!capped || runs_here(cap)) return;
  std::string message(program);
  message += ": this build is held to the ";
  message += cap_name;
  message += " engine, which this processor cannot run";
  fail(exit_failure, message);
}

}  // namespace engines
