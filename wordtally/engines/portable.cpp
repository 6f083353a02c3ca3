// The counter with the portable classifiers: eight bytes at a time, for any processor.
#include "count_engine.h"

namespace wordtally::portable {

#include "count_kernels.h"

}  // namespace wordtally::portable

const wordtally::Engine wordtally::portable_engine =
    wordtally::portable::engine<word_rule::Portable>(engines::Id::portable);
