#include "RecordStepper.h"

#include <array>
#include <cstring>
#include <string_view>

#include "BoardClock.h"
#include "DataLineColumns.h"
#include "DataLineFields.h"
#include "Decoders.h"
#include "DetectorChecks.h"
#include "EventCompletion.h"
#include "HeaderParser.h"
#include "QualityChecks.h"
#include "RebuiltTimes.h"
#include "RecordReader.h"

namespace velk {

namespace {

constexpr std::int64_t kCounterWrap = std::int64_t{1} << 32;

// The clock and the eight edge words of a line (its first 32 columns), read as
// ColumnChar reads them: a short line reads as if padded with spaces. Data lines
// are never that short, so they are read in place.
class EdgeColumns {
  public:
    explicit EdgeColumns(std::string_view line) {
        if (line.size() >= kWidth) {
            text_ = line.data();
        } else {
            padded_.fill(' ');
            std::memcpy(padded_.data(), line.data(), line.size());
            text_ = padded_.data();
        }
    }
    // The two-digit edge word of a field.
    const char* word(LineField field) const { return text_ + field.offset(); }

  private:
    static constexpr std::size_t kWidth = dataline::FallingEdge(kChannels).end();
    const char* text_;
    std::array<char, kWidth> padded_;
};

void NoteGpsFields(AnalysisState& state, std::string_view line) {
    NoteGpsFault(state.Quality, line, state.LineGPSStatus, state.LineGPSTimingStatus,
                 state.RecordsRead);
}

// The good-data tests of a line with a non-zero clock and a GPS status other than "A".
VELK_COLD void CountUnlockedLine(AnalysisState& state, std::string_view line) {
    // A line that is accepted without a fix has the timing status of one: no fault more.
    const bool accepted =
        detail::GpsStatusGood(state, state.LineGPSStatus) &&
        detail::TimingStatusGood(state, state.LineGPSStatus, state.LineGPSTimingStatus);
    NoteGpsFault(state.Quality, line, state.LineGPSStatus, accepted ? 0 : state.LineGPSTimingStatus,
                 state.RecordsRead);
    RunCounters& counters = state.Counters;
    if (!detail::GpsStatusGood(state, state.LineGPSStatus)) {
        counters.InvalidGPSStatus += 1;
    } else if (!detail::TimingStatusGood(state, state.LineGPSStatus, state.LineGPSTimingStatus)) {
        counters.NoGPSUpdate += 1;
    } else {
        state.IsGoodData = true;
        counters.ValidDataLines += 1;
        state.Quality.UnlockedAccepted += 1;
    }
}

// Each data line is counted by the first test it fails; the quality counts see
// every fault of its GPS fields.
void CountGoodDataTests(AnalysisState& state, std::string_view line) {
    RunCounters& counters = state.Counters;
    if (state.LineClock == 0) [[unlikely]] {
        counters.NoFPGAClock += 1;
        NoteGpsFields(state, line);
    } else if (state.LineGPSStatus != 'A') [[unlikely]] {
        CountUnlockedLine(state, line);
    } else if (state.LineGPSTimingStatus != 0) [[unlikely]] {
        counters.NoGPSUpdate += 1;
        NoteGpsFields(state, line);
    } else {
        state.IsGoodData = true;
        counters.ValidDataLines += 1;
    }
}

// A data line without the trigger tag in a log that has set no gate window.
VELK_COLD void NoteGatelessLine(AnalysisState& state) {
    if (state.BelongsToEvent) {
        if (state.Corrections.DefaultGateNs != 0)
            state.Quality.DefaultGateLines += 1;
    } else if (state.Setup.GateWindow <= 0 && state.Counters.ValidEvents > 0) {
        state.Quality.NoGate.add(state.RecordsRead);
    }
}

// The gate test is made in single precision, as the board's own software did.
bool WithinGate(const AnalysisState& state) {
    const float d = static_cast<float>(state.LineClock - state.CurrentEvent.EventClock);
    const float g = static_cast<float>(state.Setup.GateWindow) / TickNsSingle(state.ClockHz);
    return g > d;
}

void DecodeFirstLineChannel(EventRecord& event, const EdgeColumns& columns, int n) {
    const char* rising = columns.word(dataline::RisingEdge(n));
    const char* falling = columns.word(dataline::FallingEdge(n));
    event.ChRisingSeen[n] = detail::EdgeSeen(rising);
    event.ChFallingSeen[n] = detail::EdgeSeen(falling);
    event.ChTrig[n] = event.ChRisingSeen[n] || event.ChFallingSeen[n];
    event.ChRisingTime[n] = event.ChRisingSeen[n] ? detail::EdgeCounts(rising) : 0;
    event.ChFallingTime[n] = event.ChFallingSeen[n] ? detail::EdgeCounts(falling) : 0;
    const bool both = event.ChRisingSeen[n] && event.ChFallingSeen[n];
    event.ChTOT[n] = both ? event.ChFallingTime[n] - event.ChRisingTime[n] : 0;
}

// TmcTime of an edge word of a line `lineClockOffset` ticks after the event's first line.
std::int32_t EdgeTime(const char* word, std::int64_t lineClockOffset) {
    return SaturateInt32(lineClockOffset * 32 + detail::EdgeCounts(word));
}

void ExtendChannel(AnalysisState& state, const EdgeColumns& columns, int n) {
    EventRecord& event = state.CurrentEvent;
    const char* rising = columns.word(dataline::RisingEdge(n));
    const char* falling = columns.word(dataline::FallingEdge(n));
    if (detail::EdgeSeen(rising)) {
        const std::int32_t time = EdgeTime(rising, state.LineClockOffset);
        if (event.ChRisingSeen[n]) {
            state.Counters.TriggersTotal += 1;
            state.Counters.MultipleTriggers += 1;
            state.Counters.ChTriggerCount[n] += 1;
            NoteRepeatedRising(state, n, event.ChRisingTime[n], time);
        }
        event.ChTrig[n] = true;
        event.ChRisingSeen[n] = true;
        event.ChRisingTime[n] = time;
    }
    if (detail::EdgeSeen(falling)) {
        event.ChTrig[n] = true;
        event.ChFallingSeen[n] = true;
        event.ChFallingTime[n] = EdgeTime(falling, state.LineClockOffset);
    }
    if (event.ChRisingSeen[n] && event.ChFallingSeen[n]) {
        const bool ordered = event.ChRisingTime[n] < event.ChFallingTime[n];
        // A corrupt clock digit can put a line far before its event's first line, so
        // that its edge time saturates; the difference is taken wide, then saturated.
        event.ChTOT[n] =
            ordered ? SaturateInt32(std::int64_t{event.ChFallingTime[n]} - event.ChRisingTime[n])
                    : 0;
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

// The opening fields of a line whose digits are not all plain, read by the
// general decoders from the fixed-width texts as OpenEvent stores them.
detail::OpeningFields DecodeOpeningFields(std::string_view line) {
    FixedText<10> time;
    FixedText<6> date;
    time.assign(FieldText(line, dataline::kGpsTime));
    date.assign(FieldText(line, dataline::kGpsDate));
    return {HexCount(FieldText(line, dataline::kPpsCount)),
            Floor(DateTimeToSeconds(date.view(), time.view()))};
}

// The delay as LeadingValue reads it; the board's usual sign and four digits are
// read directly.
std::int32_t GpsDelay(std::string_view line) {
    constexpr LineField f = dataline::kGpsDelay;
    if (line.size() >= f.end()) {
        const char* text = line.data() + f.offset();
        if ((text[0] == '+' || text[0] == '-') && detail::AllDigitsAt(text + 1, 4)) {
            const int ms = detail::TwoDigits(text + 1) * 100 + detail::TwoDigits(text + 3);
            return text[0] == '-' ? -ms : ms;
        }
    }
    return SaturateInt32(Nearest(LeadingValue(FieldText(line, f))));
}

// The event's ns within its second as the time checks judge them: by the clock
// that the log announces when the pass times by 25 MHz, so that a board of another
// clock shows no faults that come only from the clock.
std::int64_t CheckedNanoSeconds(const AnalysisState& state, const EventRecord& event) {
    if (state.ClockHz != 0 || state.AnnouncedClockHz == 0) [[likely]]
        return event.NanoSeconds;
    return TicksToNs(event.EventClock - event.PPSCount, state.AnnouncedClockHz);
}

// An event whose 1PPS count is above its trigger's count: the counter wrapped
// between the pulse and the trigger, or a pulse came between the trigger and the
// writing of its line, so that the count is of a pulse less than a second after the
// trigger. Such an event is timed from the pulse before, a second's count earlier.
VELK_COLD void TakeCountAboveTrigger(AnalysisState& state, EventRecord& event) {
    const std::int64_t second = TimingClockHz(state.ClockHz);
    if (event.PPSCount - event.EventClock < second) {
        state.Quality.PpsAhead.add(state.RecordsRead);
        event.PPSCount = (event.PPSCount - second) & (kCounterWrap - 1);
        if (event.PPSCount <= event.EventClock)
            return;
    }
    event.EventClock += kCounterWrap;
}

// OpenEvent with the opening fields already read from `line`, the text of CurrentLine.
void OpenEventWith(AnalysisState& state, std::string_view line,
                   const detail::OpeningFields& fields) {
    if (!state.AwaitingFirstEvent)
        CopyEvent(state);
    EventRecord& event = state.CurrentEvent;
    event.EventClock = state.LineClock;
    state.DisplayCount = 0;
    state.LineClockOffset = 0;
    event.PPSCount = fields.ppsCount;
    event.UTCTime.assign(FieldText(line, dataline::kGpsTime));
    event.UTCDate.assign(FieldText(line, dataline::kGpsDate));
    event.Seconds = fields.seconds;
    if (event.PPSCount > event.EventClock) [[unlikely]]
        TakeCountAboveTrigger(state, event);
    event.NanoSeconds = TicksToNs(event.EventClock - event.PPSCount, state.ClockHz);
    const EventTime time{fields.seconds,
                         event.PPSCount,
                         CheckedNanoSeconds(state, event),
                         state.LineGPSStatus == 'A',
                         state.RecordsRead,
                         TimingClockHz(state.ClockHz)};
    CheckEventTime(state.Quality, time);
    if (state.Corrections.FixTime | !time.gpsValid | state.Quality.Rebuilt.StartedWithoutFix)
        [[unlikely]]
        RebuildEventTime(state, time);
    if (state.AwaitingFirstEvent) {
        state.BeginDate = event.UTCDate.str();
        state.BeginTime = event.UTCTime.str();
        state.BeginSeconds = event.Seconds;
    }
    event.Seconds -= state.BeginSeconds;
    NoteEventRate(state.Quality.Rate, event.Seconds, state.RecordsRead, event,
                  state.Counters.EventsTotal);
    event.GPSStatus.assign(FieldText(line, dataline::kGpsStatus));
    event.GPSSats = GpsSatellites(line);
    event.GPSTimingStatus = GpsTimingStatus(line);
    event.GPSDelay = GpsDelay(line);
    const EdgeColumns columns(line);
    for (int n = 1; n <= kChannels; ++n)
        DecodeFirstLineChannel(event, columns, n);
}

// OpenEvent for `line`, the text of CurrentLine without prompts.
void OpenEventOn(AnalysisState& state, std::string_view line) {
    detail::OpeningFields fields;
    if (!detail::ReadOpeningFields(line, fields))
        fields = DecodeOpeningFields(line);
    OpenEventWith(state, line, fields);
}

// ValidateDataLine for `line`, the text of CurrentLine.
inline void ValidateLine(AnalysisState& state, std::string_view line) {
    state.IsGoodData = false;
    state.IsNewEvent = HexCharBit(FieldChar(line, dataline::kNewEventTag), 3);
    CountGoodDataTests(state, line);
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
    if (!state.Setup.GateFromLog) [[unlikely]]
        NoteGatelessLine(state);
}

// ExtendEvent for `line`, the text of CurrentLine.
inline void ExtendEventOn(AnalysisState& state, std::string_view line) {
    state.LineClockOffset = state.LineClock - state.CurrentEvent.EventClock;
    const EdgeColumns columns(line);
    for (int n = 1; n <= kChannels; ++n)
        ExtendChannel(state, columns, n);
}

// ReadRecord, inline so that the stepper's loop keeps it.
inline bool ReadNextRecord(AnalysisState& state) {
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
    if (input->lineCut()) [[unlikely]]
        NoteLongLine(state.Quality, state.RecordsRead);
    if (state.RecordsRead <= kUtf16ProbeLines) [[unlikely]]
        state.Quality.Utf16 |= LooksLikeUtf16(input->lineView(state.CurrentLine));
    if (input->atEnd())
        state.EndOfInput = true;
    return true;
}

// StepRecord's work, inline so that a run of steps is one loop.
inline void Step(AnalysisState& state) {
    if (state.IsNewEvent) {
        if (state.AwaitingFirstEvent) {
            state.AwaitingFirstEvent = false;
        } else {
            CompleteEvent(state);
        }
    }
    const bool lineRead = ReadNextRecord(state);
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
    // ClassifyLine, keeping the opening fields that it reads for OpenEvent.
    const std::string_view line =
        detail::WithoutPrompts(state, state.Input->lineView(state.CurrentLine));
    detail::OpeningFields opening;
    const bool openingRead = detail::ClassifyDataLine(state, line, opening);
    if (!state.IsDataLine) {
        ParseHeaderLine(state);
        return;
    }
    ValidateLine(state, line);
    if (state.BelongsToEvent) {
        if (!state.IsNewEvent) {
            ExtendEventOn(state, line);
        } else if (openingRead) {
            OpenEventWith(state, line, opening);
        } else {
            OpenEventOn(state, line);
        }
    }
}

}  // namespace

bool ReadRecord(AnalysisState& state) {
    return ReadNextRecord(state);
}

void OpenEvent(AnalysisState& state) {
    OpenEventOn(state, detail::WithoutPrompts(state, state.CurrentLine));
}

void ValidateDataLine(AnalysisState& state) {
    ValidateLine(state, detail::WithoutPrompts(state, state.CurrentLine));
}

void ExtendEvent(AnalysisState& state) {
    ExtendEventOn(state, detail::WithoutPrompts(state, state.CurrentLine));
}

void StepRecord(AnalysisState& state) {
    Step(state);
}

int StepRecords(AnalysisState& state, int count) {
    int steps = 0;
    for (; steps < count && !state.EndOfInput; ++steps)
        Step(state);
    return steps;
}

bool BeginPass(AnalysisState& state) {
    const bool rewound = state.Input != nullptr && state.Input->rewind();
    ResetAnalysis(state);
    state.EndOfInput = false;
    return rewound;
}

}  // namespace velk
