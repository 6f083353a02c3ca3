// The counter with the plain classifiers: a byte at a time, the reference for the others.
#include "count_engine.h"

namespace wordtally::plain {

#include "count_kernels.h"

}  // namespace wordtally::plain

const wordtally::Engine wordtally::plain_engine =
    wordtally::plain::engine<word_rule::Plain>(engines::Id::plain);
