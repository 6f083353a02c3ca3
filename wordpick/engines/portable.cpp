// The line kernels with the portable classifiers: eight bytes at a time, for any processor.
#define WORDTOOLS_ENGINE portable
#include "line_kernels.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

struct Isa : word_rule::Portable {
  static std::size_t nth_bit(std::uint64_t x, std::size_t rank) { return bits::nth_bit_by_clearing(x, rank); }
};

WORDTOOLS_ENGINE_END

const wordpick::Engine wordpick::portable_engine =
    wordpick::portable::engine<wordpick::portable::Isa>(engines::Id::portable);
