// The counter with the portable classifiers: eight bytes at a time, for any processor.
#define WORDTOOLS_ENGINE portable
#include "count_kernels.h"

const wordtally::Engine wordtally::portable_engine =
    wordtally::portable::engine<word_rule::Portable>(engines::Id::portable);
