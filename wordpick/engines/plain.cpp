// The line kernels with the plain classifiers: a byte at a time, the reference for the others.
#include "line_engine.h"

namespace wordpick::plain {

#include "line_kernels.h"

struct Isa : word_rule::Plain {
  static std::size_t nth_bit(std::uint64_t x, std::size_t rank) { return bits::nth_bit_by_clearing(x, rank); }
};

}  // namespace wordpick::plain

const wordpick::Engine wordpick::plain_engine =
    wordpick::plain::engine<wordpick::plain::Isa>(engines::Id::plain);
