// String helpers: the word scan that splits a line into words, and a character-set test. They are
// linked into the printer as its string module, but the printer finds words with its engines
// (line_kernels.h) and calls none of them: split_string is the model the tests and fuzzers hold
// every engine to.
#pragma once

#include <string>
#include <vector>

// Replaces the contents of `words` with the words of `s`: the maximal runs of bytes not in `delims`.
void split_string(const std::string& s, const std::string& delims, std::vector<std::string>& words);

// Appends the words of `s` to `words` without clearing it first; returns the new size of `words`.
int GetNumWords(const std::string& s, std::vector<std::string>& words, const std::string& delims);

// True when some byte of `chars` occurs in `s`. This form stops both strings at their first NUL.
bool InString(const char* s, const char* chars);
// True when some byte of `chars` occurs in `s`, over their whole lengths.
bool InString(const std::string& s, const std::string& chars);
