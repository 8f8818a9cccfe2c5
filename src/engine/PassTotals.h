#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "FixedText.h"
#include "QualityCounters.h"

namespace velk {

// Per-channel arrays are indexed 1 to 4 (channel n is the board's channel n - 1);
// element 0 is never used, so that the code reads like the board's documentation.
template <typename T>
using ChannelArray = std::array<T, 5>;

constexpr int kChannels = 4;

// One event. Times that the board gives in 16 bits are held wider so that no
// value ever wraps, even for a gate window set at the top of its range.
struct EventRecord {
    std::int64_t Seconds = 0;      // whole seconds since the first event of the pass
    std::int64_t NanoSeconds = 0;  // ns from the last 1PPS signal to the event
    std::int64_t EventClock = 0;   // FPGA ticks (40 ns) of the event's first line
    ChannelArray<bool> ChTrig{};
    ChannelArray<bool> ChRisingSeen{};
    ChannelArray<bool> ChFallingSeen{};
    ChannelArray<std::int64_t> ChRisingNs{};     // set in LastEvent only, on completion
    ChannelArray<std::int32_t> ChRisingTime{};   // TMC counts (1.25 ns) from the event clock
    ChannelArray<std::int32_t> ChFallingTime{};  // TMC counts from the event clock
    ChannelArray<std::int32_t> ChTOT{};          // TMC counts, rising to falling edge
    FixedText<10> UTCTime;                       // "HHMMSS.sss"
    FixedText<6> UTCDate;                        // "DDMMYY"
    std::int64_t PPSCount = 0;                   // FPGA ticks at the last 1PPS signal
    FixedText<1> GPSStatus;
    std::int32_t GPSSats = 0;
    std::int32_t GPSTimingStatus = 0;
    std::int32_t GPSDelay = 0;  // ms

    bool operator==(const EventRecord&) const = default;
};

// Board settings read from header lines. The three windows are read as 16-bit
// values (saturating), and the post-trigger window is their exact difference.
struct DaqSetup {
    std::string SerialNumber;
    std::array<bool, 4> ChEnabled{};  // indexed by the board's own channel number 0..3
    std::int32_t CoincidenceLevel = 0;
    bool VetoEnabled = false;
    std::int32_t PreTrigWindow = 0;   // ns
    std::int32_t GateWindow = 0;      // ns
    std::int32_t PostTrigWindow = 0;  // ns
    bool GateFromLog = false;         // a gate line or a DC reply has set GateWindow
    // The gate that register writes (@0002=00hh, @0003=00hh) set, in ns; 0 without
    // one. Only a log of the older series is timed by it, and only without a gate line.
    std::int32_t RegisterGateNs = 0;
    std::array<std::int32_t, 2> GateRegisters{};  // registers 2 (low) and 3 (high)
    bool GateFromRegisters = false;
    // The last register write the board echoed was a WT (the time-to-digital
    // converter's registers), whose "@000r=00hh" reply looks like a WC's.
    bool TdcWriteEchoed = false;
};

// Statistics of one pass. Every counter is 64-bit so that none can wrap.
struct RunCounters {
    std::int64_t HeaderLines = 0;
    std::int64_t DataLines = 0;
    std::int64_t InvalidGPSStatus = 0;
    std::int64_t NoGPSUpdate = 0;
    std::int64_t NoFPGAClock = 0;
    std::int64_t ValidDataLines = 0;
    std::int64_t EventsTotal = 0;
    std::int64_t InvalidEvents = 0;
    std::int64_t ValidEvents = 0;
    ChannelArray<std::int64_t> MissingOnly{};
    ChannelArray<std::int64_t> CoincidenceCount{};
    std::int64_t TriggersTotal = 0;
    ChannelArray<std::int64_t> ChTriggerCount{};
    std::int64_t RisingOrphans = 0;
    std::int64_t FallingOrphans = 0;
    std::int64_t FallingBefore = 0;
    std::int64_t NormalTriggers = 0;
    std::int64_t MultipleTriggers = 0;
    // Not shown in any box: tells the statistics whether LastEvent belongs to this pass.
    std::int64_t EventsCompleted = 0;

    bool operator==(const RunCounters&) const = default;
};

// The figures a pass leaves behind: what the statistics, the data-quality
// findings and a run's result are computed from.
struct PassTotals {
    std::string InputPath;
    DaqSetup Setup;

    std::string BeginDate;
    std::string BeginTime;
    std::int64_t BeginSeconds = 0;
    EventRecord LastEvent;

    // The lifetimes writer's limits (ns), both included.
    std::int32_t MinLifetime = 0;
    std::int32_t MaxLifetime = 0;

    std::int64_t RecordsRead = 0;
    std::int64_t EventsWritten = 0;
    std::int64_t LifetimesWritten = 0;

    RunCounters Counters;
    QualityCounters Quality;
    CorrectionOptions Corrections;
    // The clock the pass times events, widths and lifetimes by: 0 for the board's
    // 25 MHz, else Hz, from the corrections or, when they ask for it, the log.
    std::int64_t ClockHz = 0;
    // What the log's "CPLD freq:" reply says; 0 without one.
    std::int64_t AnnouncedClockHz = 0;
};

// Whether the run's times lie on UTC: it began with a GPS fix and a date, or it began
// without one and has since locked, which places its start back by the counter.
inline bool RunHasUtc(const PassTotals& totals) {
    const RebuiltTime& rebuilt = totals.Quality.Rebuilt;
    return rebuilt.StartedWithoutFix ? !rebuilt.JoinPending : totals.BeginDate != "000000";
}

// An event's UTC time in ns since 1970, where RunHasUtc.
inline std::int64_t UtcNsOf(const PassTotals& totals, const EventRecord& event) {
    constexpr std::int64_t kNsPerSecond = 1'000'000'000;
    return (totals.BeginSeconds + event.Seconds) * kNsPerSecond + totals.Quality.Rebuilt.BeginNs +
           event.NanoSeconds;
}

}  // namespace velk
