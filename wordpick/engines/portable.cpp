// The line kernels with the portable classifiers: eight bytes at a time, for any processor.
#include "line_engine.h"

namespace wordpick::portable {

#include "line_kernels.h"

struct Isa : word_rule::Portable {
  static std::size_t nth_bit(std::uint64_t x, std::size_t rank) { return bits::nth_bit_by_clearing(x, rank); }
};

}  // namespace wordpick::portable

const wordpick::Engine wordpick::portable_engine =
    wordpick::portable::engine<wordpick::portable::Isa>(engines::Id::portable);
