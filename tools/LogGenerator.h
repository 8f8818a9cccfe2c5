// velk-loggen: writes a synthetic, reproducible log of the four-channel detector board.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace velk::loggen {

struct Options {
    std::uint64_t events = 1000;
    bool byLines = false;  // stop after about `lines` lines instead of `events` events
    std::uint64_t lines = 0;
    std::uint64_t seed = 1;
    bool faults = false;
    std::string eol = "\r\n";
    std::uint32_t gateNs = 12000;
    double rateHz = 3.0;
    double decayFraction = 0.05;
    double lifetimeNs = 2197.0;
};

// Writes the whole log to `out`. Returns false if a write failed.
bool Generate(const Options& options, std::FILE* out);

}  // namespace velk::loggen
