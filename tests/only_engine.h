// Where WORDTOOLS_TEST_ENGINE names an engine (or a classifier), the tests and fuzzers hold only
// that one to the models: fuzz/run.sh gives a campaign to a single engine so. A name that is not
// among those that run here is an error, so that a campaign cannot pass by running nothing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

template <class T, class Name>
std::vector<T> only_the_engine_under_test(std::vector<T> all, Name name_of) {
  const char* only = std::getenv("WORDTOOLS_TEST_ENGINE");
  if (only == nullptr || *only == '\0') return all;
  for (const T& each : all) {
    if (std::string_view(name_of(each)) == only) return {each};
  }
  std::fprintf(stderr, "WORDTOOLS_TEST_ENGINE=%s: no such engine runs here\n", only);
  std::exit(2);
}
