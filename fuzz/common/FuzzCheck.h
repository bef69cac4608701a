#pragma once
// The oracle of a fuzz target: a broken property is a finding, reported with the input's
// place in the target and ended by abort() so that libFuzzer (or the replay driver) keeps
// the input.
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                          \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)
