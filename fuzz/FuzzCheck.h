#pragma once

#include <cstdio>

#include "engine/AnalysisState.h"

// A broken rule stops the fuzzer at once, with the rule's text, so that the input
// that broke it is kept as a finding.
#define VELK_FUZZ_CHECK(condition)                                                            \
    do {                                                                                      \
        if (!(condition)) {                                                                   \
            std::fprintf(stderr, "%s:%d: rule broken: %s\n", __FILE__, __LINE__, #condition); \
            __builtin_trap();                                                                 \
        }                                                                                     \
    } while (false)

// The counters' running subtractions, which every pass must keep whatever it reads.
inline void CheckRunningSubtractions(const velk::AnalysisState& state) {
    const velk::RunCounters& c = state.Counters;
    VELK_FUZZ_CHECK(c.HeaderLines + c.DataLines == state.RecordsRead);
    VELK_FUZZ_CHECK(c.DataLines - c.InvalidGPSStatus - c.NoGPSUpdate - c.NoFPGAClock ==
                    c.ValidDataLines);
    VELK_FUZZ_CHECK(c.EventsTotal - c.InvalidEvents == c.ValidEvents);
    VELK_FUZZ_CHECK(c.TriggersTotal - c.RisingOrphans - c.FallingOrphans - c.FallingBefore -
                        c.MultipleTriggers ==
                    c.NormalTriggers);
}
