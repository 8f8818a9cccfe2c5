// The board's replies to its setup commands, in the shape current firmware prints them.
// Shared by the log generator and the board simulator so that both speak alike.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velk::board {

struct Settings {
    std::uint32_t gateNs = 12000;
    std::uint32_t pipeDelayNs = 160;
    bool vetoOn = false;
    int vetoChannel = 3;
    int coincidence = 2;
    std::array<int, 4> thresholdsMv{300, 300, 300, 300};
};

// The V1 reply: one row per setting with the command that sets it in a help column.
// `withGateLine` false leaves out the "Gate Width" row, as in a log that only has the gate
// in a DC register reply.
std::vector<std::string> V1Reply(const Settings& settings, bool counting, bool withGateLine);

// The DC register reply; C2 (low byte) and C3 (high byte) hold the gate in 10 ns ticks.
std::string DcReply(std::uint32_t gateNs);

struct GpsReport {
    int day = 0, month = 0, year = 0;  // year in two digits; all 0 before the first fix
    int secondOfDay = 0;
    bool valid = false;
    int sats = 0;
};

// The DG reply. `altitudeM` < 0 leaves out the altitude row; `clockHz` 0 leaves out the
// row with the measured clock.
std::vector<std::string> DgReply(const GpsReport& gps, int altitudeM, std::uint32_t clockHz);

// The ST reply's status line.
std::string StLine(int temperatureTenths, int supplyHundredths);

}  // namespace velk::board
