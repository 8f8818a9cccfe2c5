#pragma once

// Log makers: the lines of the board's serial log, and whole logs made of them.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace velk::test {

// The edge words of a data line with no edge on any channel.
inline const std::string kNoEdges = "00 00 00 00 00 00 00 00";

// Builds a 72-column data line from its words.
inline std::string DataLine(const std::string& clock, const std::string& edges = kNoEdges,
                            const std::string& pps = "00000000",
                            const std::string& time = "120000.000",
                            const std::string& date = "010120", char gps = 'A', char timing = '0',
                            const std::string& sats = "07", const std::string& delay = "+0084") {
    return clock + " " + edges + " " + pps + " " + time + " " + date + " " + gps + " " + sats +
           " " + timing + " " + delay;
}

// The header line that sets the gate window.
inline std::string Gate(int ns) {
    return "  Gate Width     : " + std::to_string(ns);
}

// Lines joined by the line ends in `ends`, taken in turn; the last line goes
// without one unless `endLast`.
inline std::string JoinLines(const std::vector<std::string>& lines,
                             const std::vector<std::string>& ends, bool endLast = true) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (endLast || i + 1 < lines.size())
            out += ends[i % ends.size()];
    }
    return out;
}

// A log from lines, CR LF after each, as the board writes it.
inline std::string Log(const std::vector<std::string>& lines) {
    return JoinLines(lines, {"\r\n"});
}

inline std::string Log(std::initializer_list<std::string> lines) {
    return Log(std::vector<std::string>(lines));
}

// A log of `count` data lines without events, one FPGA tick apart, and no header line.
inline std::string DataOnlyLog(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
        char clock[9];
        std::snprintf(clock, sizeof clock, "%08x", 0x1000 + i);
        lines.push_back(DataLine(clock));
    }
    return Log(lines);
}

// A reference log repeated until it holds at least `bytes`.
inline std::string RepeatedLog(const std::string& goldenName, std::size_t bytes) {
    const std::string sample = ReadFile(GoldenFile(goldenName));
    std::string log;
    while (log.size() < bytes)
        log += sample;
    return log;
}

// The reference log with faults repeated to several read-ahead chunks (about 6 MB),
// so that a file can be changed while most of it is still to be read.
inline std::string LargeLog() {
    return RepeatedLog("sample-faults-lf.txt", std::size_t{6} << 20);
}

}  // namespace velk::test
