#include "OutputWriters.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>

#include "EventsCsvRow.h"
#include "ZonedLine.h"

namespace velk {

namespace {

void QuotedHeading(PrintList& line, std::string_view heading) {
    line.text(" ").text("\"").text(heading).text("\"").endLine();
}

void InputFileHeading(PrintList& line, const AnalysisState& state) {
    line.text(" ").text("\"").text("Input File: ").text(state.InputPath).text("\"").endLine();
}

void ZonedItems(PrintList& line, std::initializer_list<std::string_view> items) {
    bool first = true;
    for (std::string_view item : items) {
        if (!first)
            line.nextZone();
        line.text(item);
        first = false;
    }
    line.endLine();
}

}  // namespace

void OutputWriters::WriteEventsHeading(const AnalysisState& state) {
    line_.clear();
    QuotedHeading(line_, "Events/Triggers File");
    InputFileHeading(line_, state);
    line_.endLine();
    QuotedHeading(line_, "(Seconds: between first event and last 1PPS GPS signal)");
    QuotedHeading(line_, "(Nanoseconds: between last 1PPS and event trigger)");
    QuotedHeading(line_, "(Trig: T/F, did this channel trigger during this event?)");
    QuotedHeading(line_,
                  "(RE: TMC clock ticks (1.25ns) between event trigger and channel trigger)");
    QuotedHeading(line_, "(TOT: TMC clock ticks between rising edge and falling edge)");
    line_.endLine();
    ZonedItems(line_, {" RecNo", "Seconds", "NanoSeconds", "Trig1", "RE1", "TOT1", "Trig2", "RE2",
                       "TOT2", "Trig3", "RE3", "TOT3", "Trig4", "RE4", "TOT4"});
    line_.text(" " + std::string(73, '-')).endLine();
    events_.write(line_.str());
}

void OutputWriters::WriteLifetimesHeading(const AnalysisState& state) {
    line_.clear();
    QuotedHeading(line_, "Lifetimes File ");
    InputFileHeading(line_, state);
    line_.endLine();
    line_.text(" ").text("\"").text("Lifetimes from ").number(state.MinLifetime).text("to:");
    line_.number(state.MaxLifetime).text("\"").endLine();
    QuotedHeading(line_, "(any two triggers within this range within an event)");
    line_.endLine();
    ZonedItems(line_, {" Recno", "Lifetime(ns)", "UTCTime", "FPGAClock"});
    line_.text(" " + std::string(48, '-')).endLine();
    lifetimes_.write(line_.str());
}

namespace {

constexpr std::size_t kEventItems = 3 + 3 * kChannels;

// The event line item by item, by the print-zone rules.
char* EventLineByItems(char* out, const AnalysisState& state) {
    const EventRecord& event = state.LastEvent;
    ZonedLine line(out);
    line.number(state.EventsWritten).nextZone();
    line.number(event.Seconds).nextZone();
    line.number(event.NanoSeconds);
    for (int n = 1; n <= kChannels; ++n) {
        line.nextZone().flag(event.ChTrig[n]);
        line.nextZone().number(event.ChRisingTime[n]);
        line.nextZone().number(event.ChTOT[n]);
    }
    line.endLine();
    return line.end();
}

// True when every item of the event line fits its print zone: a number takes a
// sign position, its digits and a space, so up to twelve digits fit. The 32-bit
// items and the flags always do.
bool EventLineFitsZones(const AnalysisState& state) {
    constexpr std::int64_t kLimit = 1'000'000'000'000;
    const auto fits = [](std::int64_t v) { return v > -kLimit && v < kLimit; };
    return fits(state.EventsWritten) && fits(state.LastEvent.Seconds) &&
           fits(state.LastEvent.NanoSeconds);
}

// "0 " to "9 ", then "10" to "99": a number below 100 as two characters, a lone
// digit followed by the space that its zone holds there anyway.
constexpr std::array<char, 200> MakeShortNumbers() {
    std::array<char, 200> pairs = detail::MakeDigitPairs();
    for (int i = 0; i < 10; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i);
        pairs[2 * i + 1] = ' ';
    }
    return pairs;
}
constexpr std::array<char, 200> kShortNumbers = MakeShortNumbers();

// PutNumber over a zone of spaces. Most channel times and widths are below 100,
// one or two digits as it happens: these are written without a branch on their
// length, which the processor could not foresee.
char* PutNumberInZone(char* out, std::int64_t value) {
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (magnitude >= 100)
        return detail::PutNumber(out, value);
    out[0] = value < 0 ? '-' : ' ';
    std::memcpy(out + 1, &kShortNumbers[2 * magnitude], 2);
    return out + 2 + (magnitude >= 10 ? 1 : 0);
}

// The same bytes as EventLineByItems when every item fits its zone, as it does
// but for absurd counts: each item then starts at its own zone, over spaces
// laid down first for the whole line.
char* EventLineInZones(char* out, const AnalysisState& state) {
    constexpr std::size_t kZone = ZonedLine::kZoneWidth;
    const EventRecord& event = state.LastEvent;
    std::memset(out, ' ', kEventItems * kZone);
    detail::PutNumber(out, state.EventsWritten);
    detail::PutNumber(out + kZone, event.Seconds);
    char* end = detail::PutNumber(out + 2 * kZone, event.NanoSeconds);
    char* zone = out + 3 * kZone;
    for (int n = 1; n <= kChannels; ++n, zone += 3 * kZone) {
        std::memcpy(zone, event.ChTrig[n] ? "True " : "False", 5);
        PutNumberInZone(zone + kZone, event.ChRisingTime[n]);
        end = PutNumberInZone(zone + 2 * kZone, event.ChTOT[n]);
    }
    // The last number's trailing space is already there.
    std::memcpy(end + 1, "\r\n", 2);
    return end + 3;
}

}  // namespace

void OutputWriters::WriteEventLine(AnalysisState& state) {
    if (!events_.isOpen())
        return;
    state.EventsWritten += 1;
    char* const out = events_.reserve(ZonedLine::RoomFor(kEventItems));
    events_.commit(EventLineFitsZones(state) ? EventLineInZones(out, state)
                                             : EventLineByItems(out, state));
}

namespace {

// True when no pair of triggered channels can be a lifetime apart: all lie closer
// together than the lower limit (so a channel paired with itself is below it too).
// The pair search would then try every pair and write nothing, leaving in
// LifetimeNs the last pair it tried: the last triggered channel with itself.
bool NoLifetimeInRange(const AnalysisState& state) {
    // Minimum and maximum by selects, as whether a channel triggered is as good as
    // random: branches on it would often be foreseen wrong.
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
    const EventRecord& event = state.LastEvent;
    std::int64_t first = kNone;
    std::int64_t last = -kNone;
    for (int n = 1; n <= kChannels; ++n) {
        const std::int64_t ns = event.ChRisingNs[n];
        const bool trig = event.ChTrig[n];
        first = std::min(first, trig ? ns : kNone);
        last = std::max(last, trig ? ns : -kNone);
    }
    // No channel triggered: nothing to pair, as with all channels at one time.
    if (first > last)
        first = last = 0;
    return last - first < state.MinLifetime;
}

}  // namespace

void OutputWriters::WriteLifetimeLines(AnalysisState& state) {
    if (!lifetimes_.isOpen())
        return;
    const EventRecord& event = state.LastEvent;
    if (NoLifetimeInRange(state)) {
        for (int n = 1; n <= kChannels; ++n)
            state.LifetimeNs = event.ChTrig[n] ? 0 : state.LifetimeNs;
        return;
    }
    // At most one line per channel, of four items each.
    ZonedLine line(lifetimes_.reserve(kChannels * ZonedLine::RoomFor(4)));
    state.LifetimeNs = SearchLifetimePairs(event, state.MinLifetime, state.MaxLifetime,
                                           state.LifetimeNs, [&](std::int64_t ns) {
                                               state.LifetimesWritten += 1;
                                               line.number(state.LifetimesWritten).nextZone();
                                               line.number(ns).nextZone();
                                               line.text(event.UTCTime.view()).nextZone();
                                               line.number(event.EventClock).endLine();
                                           });
    lifetimes_.commit(line.end());
}

void OutputWriters::WriteCsvHeading(const AnalysisState& state) {
    csvFlags_ = CorrectionFlags(state.Corrections);
    csvBeforeFix_ = {};
    csv_.write(EventsCsvHeader());
}

void OutputWriters::EventCompleted(const AnalysisState& state) {
    if (!csv_.isOpen())
        return;
    csvRow_.clear();
    const RebuiltTime& rebuilt = state.Quality.Rebuilt;
    if (rebuilt.StartedWithoutFix && rebuilt.JoinPending && !csvBeforeFix_.full()) {
        const EventRecord& event = state.LastEvent;
        AppendEventsCsvFields(csvRow_, state, csvFlags_);
        if (csvBeforeFix_.hold(event.Seconds * 1'000'000'000 + event.NanoSeconds, csvRow_))
            return;
        csvRow_.clear();
        csvBeforeFix_.release(csvRow_, nullptr);
    } else if (!csvBeforeFix_.empty()) {
        const std::int64_t startNs = UtcNsOf(state, EventRecord{});
        csvBeforeFix_.release(csvRow_, RunHasUtc(state) ? &startNs : nullptr);
    }
    AppendEventsCsvRow(csvRow_, state, csvFlags_);
    csv_.write(csvRow_);
}

std::string OutputWriters::firstError() const {
    if (events_.failed())
        return events_.error();
    if (lifetimes_.failed())
        return lifetimes_.error();
    return csv_.error();
}

bool OutputWriters::flushAll() {
    const bool e = events_.flush();
    const bool l = lifetimes_.flush();
    const bool c = csv_.flush();
    return e && l && c;
}

bool OutputWriters::closeAll() {
    if (csv_.isOpen() && !csvBeforeFix_.empty()) {
        csvRow_.clear();
        csvBeforeFix_.release(csvRow_, nullptr);
        csv_.write(csvRow_);
    }
    const bool e = events_.close();
    const bool l = lifetimes_.close();
    const bool c = csv_.close();
    return e && l && c;
}

}  // namespace velk
