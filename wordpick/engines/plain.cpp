// The line kernels with the plain classifiers: a byte at a time, the reference for the others.
#define WORDTOOLS_ENGINE plain
#include "line_kernels.h"

WORDTOOLS_ENGINE_BEGIN(wordpick)

struct Isa : word_rule::Plain {
  static std::size_t nth_bit(std::uint64_t x, std::size_t rank) { return bits::nth_bit_by_clearing(x, rank); }
};

WORDTOOLS_ENGINE_END

const wordpick::Engine wordpick::plain_engine =
    wordpick::plain::engine<wordpick::plain::Isa>(engines::Id::plain);
