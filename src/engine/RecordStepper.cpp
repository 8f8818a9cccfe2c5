#include "RecordStepper.h"

#include <string_view>

#include "Decoders.h"
#include "EventCompletion.h"
#include "HeaderParser.h"
#include "RecordReader.h"

namespace velk {

namespace {

constexpr std::int64_t kCounterWrap = std::int64_t{1} << 32;
constexpr std::int64_t kNsPerTick = 40;

std::size_t RisingColumn(int n) {
    return static_cast<std::size_t>(6 * n + 4);
}
std::size_t FallingColumn(int n) {
    return static_cast<std::size_t>(6 * n + 7);
}

bool EdgeTag(std::string_view line, std::size_t col) {
    return HexCharBit(ColumnChar(line, col), 1);
}

void CountGoodDataTests(AnalysisState& state) {
    RunCounters& counters = state.Counters;
    if (state.LineClock == 0) {
        counters.NoFPGAClock += 1;
    } else if (state.LineGPSStatus != 'A') {
        counters.InvalidGPSStatus += 1;
    } else if (state.LineGPSTimingStatus != 0) {
        counters.NoGPSUpdate += 1;
    } else {
        state.IsGoodData = true;
        counters.ValidDataLines += 1;
    }
}

// The gate test is made in single precision, as the board's own software did.
bool WithinGate(const AnalysisState& state) {
    const float d = static_cast<float>(state.LineClock - state.CurrentEvent.EventClock);
    const float g = static_cast<float>(state.Setup.GateWindow) / 40.0f;
    return g > d;
}

void DecodeFirstLineChannel(AnalysisState& state, std::string_view line, int n) {
    EventRecord& event = state.CurrentEvent;
    const std::size_t r = RisingColumn(n);
    const std::size_t f = FallingColumn(n);
    event.ChRisingSeen[n] = EdgeTag(line, r);
    event.ChFallingSeen[n] = EdgeTag(line, f);
    event.ChTrig[n] = event.ChRisingSeen[n] || event.ChFallingSeen[n];
    event.ChRisingTime[n] = event.ChRisingSeen[n] ? TmcTime(Columns(line, r, 2), 0) : 0;
    event.ChFallingTime[n] = event.ChFallingSeen[n] ? TmcTime(Columns(line, f, 2), 0) : 0;
    const bool both = event.ChRisingSeen[n] && event.ChFallingSeen[n];
    event.ChTOT[n] = both ? event.ChFallingTime[n] - event.ChRisingTime[n] : 0;
}

void ExtendChannel(AnalysisState& state, std::string_view line, int n) {
    EventRecord& event = state.CurrentEvent;
    const std::size_t r = RisingColumn(n);
    const std::size_t f = FallingColumn(n);
    const bool rising = EdgeTag(line, r);
    const bool falling = EdgeTag(line, f);
    if (rising) {
        if (event.ChRisingSeen[n]) {
            state.Counters.TriggersTotal += 1;
            state.Counters.MultipleTriggers += 1;
            state.Counters.ChTriggerCount[n] += 1;
        }
        event.ChTrig[n] = true;
        event.ChRisingSeen[n] = true;
        event.ChRisingTime[n] = TmcTime(Columns(line, r, 2), state.LineClockOffset);
    }
    if (falling) {
        event.ChTrig[n] = true;
        event.ChFallingSeen[n] = true;
        event.ChFallingTime[n] = TmcTime(Columns(line, f, 2), state.LineClockOffset);
    }
    if (event.ChRisingSeen[n] && event.ChFallingSeen[n]) {
        const bool ordered = event.ChRisingTime[n] < event.ChFallingTime[n];
        event.ChTOT[n] = ordered ? event.ChFallingTime[n] - event.ChRisingTime[n] : 0;
    } else if (event.ChRisingSeen[n]) {
        event.ChFallingTime[n] = 0;
        event.ChTOT[n] = 0;
    } else if (event.ChFallingSeen[n]) {
        event.ChRisingTime[n] = 0;
        event.ChTOT[n] = 0;
    } else {
        event.ChTrig[n] = false;
    }
}

}  // namespace

bool ReadRecord(AnalysisState& state) {
    if (state.EndOfInput) {
        state.IsDataLine = false;
        state.IsGoodData = false;
        return false;
    }
    RecordReader* input = state.Input;
    if (input == nullptr || !input->readLine(state.CurrentLine)) {
        // Nothing left (an empty input): the pass ends without a line.
        state.EndOfInput = true;
        return false;
    }
    state.RecordsRead += 1;
    if (input->atEnd())
        state.EndOfInput = true;
    return true;
}

void ValidateDataLine(AnalysisState& state) {
    state.IsGoodData = false;
    state.IsNewEvent = HexCharBit(ColumnChar(state.CurrentLine, 10), 3);
    CountGoodDataTests(state);
    state.BelongsToEvent = false;
    if (state.IsNewEvent) {
        state.Counters.EventsTotal += 1;
        if (state.IsGoodData) {
            state.BelongsToEvent = true;
            state.Counters.ValidEvents += 1;
        } else {
            state.IsNewEvent = false;
            state.Counters.InvalidEvents += 1;
        }
        return;
    }
    if (state.LineClock < state.CurrentEvent.EventClock)
        state.LineClock += kCounterWrap;
    if (WithinGate(state))
        state.BelongsToEvent = true;
}

void OpenEvent(AnalysisState& state) {
    if (!state.AwaitingFirstEvent)
        CopyEvent(state);
    const std::string_view line = state.CurrentLine;
    EventRecord& event = state.CurrentEvent;
    event.EventClock = state.LineClock;
    state.DisplayCount = 0;
    state.LineClockOffset = 0;
    event.PPSCount = HexCount(Columns(line, 34, 8));
    event.UTCTime.assign(Columns(line, 43, 10));
    event.UTCDate.assign(Columns(line, 54, 6));
    event.Seconds = Floor(DateTimeToSeconds(event.UTCDate.view(), event.UTCTime.view()));
    if (event.PPSCount > event.EventClock)
        event.EventClock += kCounterWrap;
    event.NanoSeconds = (event.EventClock - event.PPSCount) * kNsPerTick;
    if (state.AwaitingFirstEvent) {
        state.BeginDate = event.UTCDate.str();
        state.BeginTime = event.UTCTime.str();
        state.BeginSeconds = event.Seconds;
    }
    event.Seconds -= state.BeginSeconds;
    event.GPSStatus.assign(Columns(line, 61, 1));
    event.GPSSats = SaturateInt32(HexLiteralValue(Columns(line, 63, 2)));
    event.GPSTimingStatus = SaturateInt32(HexLiteralValue(Columns(line, 66, 1)));
    event.GPSDelay = SaturateInt32(Nearest(LeadingValue(Columns(line, 68, 5))));
    for (int n = 1; n <= kChannels; ++n)
        DecodeFirstLineChannel(state, line, n);
}

void ExtendEvent(AnalysisState& state) {
    state.LineClockOffset = state.LineClock - state.CurrentEvent.EventClock;
    for (int n = 1; n <= kChannels; ++n)
        ExtendChannel(state, state.CurrentLine, n);
}

void StepRecord(AnalysisState& state) {
    if (state.IsNewEvent) {
        if (state.AwaitingFirstEvent) {
            state.AwaitingFirstEvent = false;
        } else {
            CompleteEvent(state);
        }
    }
    const bool lineRead = ReadRecord(state);
    if (state.EndOfInput && !state.AwaitingFirstEvent) {
        CopyEvent(state);
        CompleteEvent(state);
    }
    if (!lineRead) {
        state.IsDataLine = false;
        state.IsGoodData = false;
        state.IsNewEvent = false;
        state.BelongsToEvent = false;
        return;
    }
    ClassifyLine(state);
    if (!state.IsDataLine) {
        ParseHeaderLine(state);
        return;
    }
    ValidateDataLine(state);
    if (state.BelongsToEvent) {
        if (state.IsNewEvent) {
            OpenEvent(state);
        } else {
            ExtendEvent(state);
        }
    }
}

bool BeginPass(AnalysisState& state) {
    const bool rewound = state.Input != nullptr && state.Input->rewind();
    ResetAnalysis(state);
    state.EndOfInput = false;
    return rewound;
}

}  // namespace velk
