// velk-loggen: writes a synthetic, reproducible log of the four-channel detector board.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "BoardWeather.h"

namespace velk::loggen {

// Features of logs captured from real boards, each one selectable so that a test can build a
// log that shows just one of them.
enum Quirk : unsigned {
    kQuirkFirmware = 1u << 0,        // V1 reply of current firmware, veto On, clock row in DG
    kQuirkDcReply = 1u << 1,         // the gate only in DC register replies, no "Gate Width" row
    kQuirkEchoCrCrLf = 1u << 2,      // command echoes end CR CR LF
    kQuirkSplice = 1u << 3,          // prompts before echoes, keys and prompts glued to data lines
    kQuirkGpsUnlocked = 1u << 4,     // a stretch of seconds without a GPS fix
    kQuirkPpsGlitch = 1u << 5,       // 1PPS count new, time string still the second before
    kQuirkDateRollover = 1u << 6,    // at midnight the date turns one event before the time
    kQuirkMissedPps = 1u << 7,       // a second whose 1PPS update was missed
    kQuirkGpsNeverLocked = 1u << 8,  // no fix in the whole run (not part of "all")
    // Not part of "all" either: each changes the events themselves.
    kQuirkOldBoard = 1u << 9,           // 41,666,661 Hz clock, register-write gate, status 2, ">"
    kQuirkDeadChannel = 1u << 10,       // an enabled channel that never triggers
    kQuirkRateStep = 1u << 11,          // the event rate rises about 13 times for a stretch
    kQuirkAfterPulses = 1u << 12,       // a second rising edge 35..200 ns after the first
    kQuirkCoincidenceWrite = 1u << 13,  // "WC 0 2F" written mid-run, between data lines
    kQuirkGpsNoFix = 1u << 14,  // no fix in the whole run, but the receiver keeps time and 1PPS
    kQuirkRunningScalers = 1u << 15,   // ST 2 running-total scalers, switching from ST 3 early on
    kQuirkBaroCalibration = 1u << 16,  // BA nnnn calibration echoes with the board's reply
    kQuirkHelpText = 1u << 17,         // the board's help text and ST replies between data lines
    kQuirkTdcWrites = 1u << 18,        // WT register writes echoed as @000r=00hh after the WC ones
    kQuirkPpsAhead = 1u << 19,         // 1PPS count newer than the trigger count on a few events
    kQuirkLateLock = 1u << 20,         // no fix at the start, then a lock with the receiver's jump
    kQuirkLowRateStart = 1u << 21,     // a low-rate start: events seconds apart
    // the whole log saved as UTF-16 little-endian after the mark FF FE, as a text
    // editor's "Unicode" save writes it (not part of "all")
    kQuirkUtf16 = 1u << 22,
};

// Every quirk that `--quirks` without a list turns on.
constexpr unsigned kAllQuirks = kQuirkFirmware | kQuirkDcReply | kQuirkEchoCrCrLf | kQuirkSplice |
                                kQuirkGpsUnlocked | kQuirkPpsGlitch | kQuirkDateRollover |
                                kQuirkMissedPps;

// Reads a comma-separated list of quirk names ("all" for kAllQuirks). On a name it does not
// know it returns nothing and puts the name into `unknown`.
std::optional<unsigned> ParseQuirks(std::string_view list, std::string* unknown = nullptr);

// The quirk names, in the order of the bits, separated by ", ".
std::string QuirkNames();

constexpr std::uint32_t kDefaultClockHz = 25'000'000;
constexpr std::uint32_t kOldBoardClockHz = 41'666'661;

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
    unsigned quirks = 0;
    bool noGateLine = false;  // the settings show no gate width (DC replies still do)
    std::uint32_t clockHz = kDefaultClockHz;  // kQuirkOldBoard implies kOldBoardClockHz
    // Every this many minutes of GPS time a status line (ST) and a scaler line (DS)
    // between the data lines; 0 writes none.
    std::uint32_t statusMinutes = 0;
    // Pressure, temperature and the rate's pressure coefficient; a coefficient of 0
    // leaves the events as they are without it.
    WeatherOptions weather;
    // Each channel's singles rate (Hz) that the scaler lines count.
    std::array<double, 4> singlesHz{20, 20, 20, 20};
    // The times of the muons' crossings, for time-of-flight studies. With any of them away
    // from its default, each fired channel's first rising edge is timed by them (see
    // CrossingTimes) instead of the default draw of a few TMC counts per channel.
    std::array<double, 4> channelOffsetsNs{};  // ns added to channel 1..4's edges
    double spacingCm = 0;                      // paddles stacked in channel order, channel 1 on top
    double muonSpeed = 1.0;                    // fraction of c
    double upFraction = 0;                     // of muons that cross from channel 4 to channel 1
    double timeJitterNs = 0;                   // Gaussian spread of each channel's edge
    bool timedCrossings() const {
        return channelOffsetsNs != std::array<double, 4>{} || spacingCm != 0 || muonSpeed != 1.0 ||
               upFraction != 0 || timeJitterNs != 0;
    }
    // Where to write each event's first line number and true time since the first event.
    std::FILE* truth = nullptr;
};

// Writes the whole log to `out`. Returns false if a write failed.
bool Generate(const Options& options, std::FILE* out);

}  // namespace velk::loggen
