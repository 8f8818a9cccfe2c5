#pragma once

#include <cstdio>

// A broken rule stops the fuzzer at once, with the rule's text, so that the input
// that broke it is kept as a finding.
#define VELK_FUZZ_CHECK(condition)                                                            \
    do {                                                                                      \
        if (!(condition)) {                                                                   \
            std::fprintf(stderr, "%s:%d: rule broken: %s\n", __FILE__, __LINE__, #condition); \
            __builtin_trap();                                                                 \
        }                                                                                     \
    } while (false)
