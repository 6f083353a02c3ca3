// The counter with the plain classifiers: a byte at a time, the reference for the others.
#define WORDTOOLS_ENGINE plain
#include "count_kernels.h"

const wordtally::Engine wordtally::plain_engine =
    wordtally::plain::engine<word_rule::Plain>(engines::Id::plain);
