#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "engine/AnalysisState.h"
#include "support/PassRules.h"

// A broken rule stops the fuzzer at once, with the rule's text, so that the input
// that broke it is kept as a finding.
#define VELK_FUZZ_CHECK(condition)                                                            \
    do {                                                                                      \
        if (!(condition)) {                                                                   \
            std::fprintf(stderr, "%s:%d: rule broken: %s\n", __FILE__, __LINE__, #condition); \
            __builtin_trap();                                                                 \
        }                                                                                     \
    } while (false)

// Rules checked by the tests' own helpers: each one broken is printed with its
// numbers before the fuzzer stops.
inline void CheckNoneBroken(const std::vector<std::string>& broken) {
    for (const std::string& rule : broken)
        std::fprintf(stderr, "broken: %s\n", rule.c_str());
    VELK_FUZZ_CHECK(broken.empty());
}

// The counters' running subtractions, which every pass must keep whatever it reads.
inline void CheckRunningSubtractions(const velk::AnalysisState& state) {
    CheckNoneBroken(velk::test::BrokenRunningSubtractions(state));
}
