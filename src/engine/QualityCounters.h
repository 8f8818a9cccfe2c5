#pragma once

#include <cstdint>

#include "DetectorCounters.h"
#include "QualityCount.h"

namespace velk {

// Corrections of real board logs that the user may ask for. Each is off by
// default, so that a pass gives its plain results unless one is chosen; they are
// a choice of the run, and ResetAnalysis keeps them.
struct CorrectionOptions {
    // Gate window (ns) used while the log has set none; 0 uses none.
    std::int32_t DefaultGateNs = 0;
    // Data lines with GPS status "V" count as good, so that a run without a GPS
    // fix keeps its events; their times are then only as good as the board's clock.
    bool AcceptUnlockedGps = false;
    // Event times where the 1PPS count changed before the time string did, or the
    // date rolled over before the time, are set right.
    bool FixTime = false;
    // The board's clock in Hz for times, widths and lifetimes; 0 is the 25 MHz of
    // the current boards. An older series runs at 41.67 MHz.
    // kClockHzAuto takes it from the log's "CPLD freq:" reply, or else from the
    // 1PPS counts that a quick scan before the pass measures.
    std::int64_t ClockHz = 0;
    // A log of the older board series: its timing status 2, ">" prompts and
    // register writes mean what that series means by them.
    bool OldBoard = false;
};

// The board's FPGA clock: 25 MHz (40 ns ticks), within 0.1%.
constexpr std::int64_t kNominalClockHz = 25'000'000;
constexpr std::int64_t kClockToleranceHz = kNominalClockHz / 1000;

constexpr std::int64_t kClockHzAuto = -1;

// The clock that a pass times its events by.
inline std::int64_t EffectiveClockHz(const CorrectionOptions& options) {
    return options.ClockHz > 0 ? options.ClockHz : kNominalClockHz;
}

// Seconds after which the board's 32-bit counter wraps: 171.8 s at 25 MHz.
inline double CounterPeriodSeconds(std::int64_t clockHz) {
    return 4294967296.0 / static_cast<double>(clockHz);
}

inline bool ClockInTolerance(double hz) {
    return hz >= static_cast<double>(kNominalClockHz - kClockToleranceHz) &&
           hz <= static_cast<double>(kNominalClockHz + kClockToleranceHz);
}

// The board's clock measured from its 1PPS counts: the FPGA ticks and the seconds
// between GPS-valid events, summed over pairs of events up to a minute apart (the
// 32-bit count wraps after 171 s at 25 MHz). A time string that lags its 1PPS
// count, or a missed 1PPS, puts ticks in one pair and their seconds in the next, so
// the sums stay right whatever the glitches. A pair whose ticks are more than such a
// second off every clock in sight (the assumed one, the pair before's, the sums')
// is a jump of the counter and is left out.
struct ClockMeasure {
    std::int64_t Ticks = 0;
    std::int64_t Seconds = 0;
    std::int64_t FirstLine = 0;  // record number of the first event measured from
    double LastPairHz = 0;       // ticks per second of the last pair a second or more apart
    double frequency() const {
        return Seconds > 0 ? static_cast<double>(Ticks) / static_cast<double>(Seconds) : 0.0;
    }
    bool operator==(const ClockMeasure&) const = default;
};

// The GPS-valid event before the one being opened, for the checks of event times.
struct PreviousEventTime {
    bool Seen = false;
    std::int64_t PPSCount = 0;
    std::int64_t Second = 0;  // whole seconds of its date and time, a misread day set right
    bool Stale = false;       // its time string had not yet followed its 1PPS count
    std::int64_t TimeNs = 0;  // Second and NanoSeconds in ns
    std::int64_t Line = 0;    // record number of its first line
    bool operator==(const PreviousEventTime&) const = default;
};

// The run's time as the time fix and the events without a GPS fix rebuild it.
struct RebuiltTime {
    // The last GPS-valid event under the time fix: its 1PPS count and the GPS second
    // of the 1PPS pulse that latched it.
    bool PpsSeen = false;
    std::int64_t PpsCount = 0;
    std::int64_t PpsSecond = 0;
    // Events without a GPS fix count on from the last event before them with one (or
    // from the run's first event): its time in ns and the counter ticks since it.
    std::int64_t CounterAnchorNs = 0;
    std::int64_t CounterTicks = 0;
    // The run began without a fix, so its times are run times from its first event;
    // the first event with a fix joins that timeline where it comes.
    bool StartedWithoutFix = false;
    bool JoinPending = false;
    // Where it joined: the ns past BeginSeconds of the run's time 0, so that the first
    // event with a fix lies where the counter puts it, to the ns, and every GPS time
    // after it is moved by as much.
    std::int64_t BeginNs = 0;
    bool operator==(const RebuiltTime&) const = default;
};

// Faults of the log found during a pass; a few counts, whatever the log's size.
struct QualityCounters {
    QualityCount NoGate;         // continuation lines dropped for want of a gate window
    QualityCount GpsUnlocked;    // data lines with a GPS status letter other than "A"
    QualityCount TimingStatus;   // data lines with a non-zero GPS timing status
    QualityCount CutLine;        // data lines cut or broken before their GPS status
    QualityCount TimeBackwards;  // events more than 0.5 s earlier than the one before
    QualityCount DateRollover;   // events whose date and time disagree across midnight
    QualityCount MissedPps;      // events with NanoSeconds of a second or more
    QualityCount SplicedLine;    // header lines that are data lines behind 1-3 characters
    QualityCount DataGap;        // more than 10 minutes of GPS time without an event
    QualityCount LongLine;       // record lines cut to their first 64 KiB
    QualityCount BadStatusLine;  // ST, DS, BA or TH records that could not be read
    QualityCount PpsAhead;       // events whose 1PPS count is newer than their trigger's
    // Timing-status lines whose status is 2, which the older series writes on each
    // line that more of its event follows.
    std::int64_t TimingStatusTwo = 0;
    // Spliced lines whose prefix is only the board's prompt ">", not typed keys.
    std::int64_t SplicedAfterPrompt = 0;

    // Back steps in time that the time fix cannot remove.
    std::int64_t BackwardsAfterFix = 0;
    // What the chosen corrections changed.
    std::int64_t DefaultGateLines = 0;  // continuation lines that joined by the default gate
    std::int64_t UnlockedAccepted = 0;  // data lines with GPS status "V" taken as good
    std::int64_t TimesFixed = 0;        // events whose time was set right
    std::int64_t MissedPpsFixed = 0;    // of them, events a missed 1PPS update had made late
    std::int64_t OldBoardLines = 0;     // lines of the older series whose status 2 was kept
    // Record number of the last data line that a GPS fault kept from opening an
    // event, or that opened one without a fix: data flowed while GPS time did not.
    std::int64_t LastLineWithoutFix = 0;
    // The first lines are UTF-16 text, not the plain text the board writes.
    bool Utf16 = false;

    ClockMeasure Clock;
    PreviousEventTime Previous;
    RebuiltTime Rebuilt;
    // For the findings about the detector and its setup.
    RateWatch Rate;
    AfterPulseWatch AfterPulses;
    SetupWatch Setup;
    bool operator==(const QualityCounters&) const = default;
};

}  // namespace velk
