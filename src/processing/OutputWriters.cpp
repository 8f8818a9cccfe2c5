/*
 * Formats the events and lifetimes output files: headings with the input path and column names,
 * then one line per completed event and one line per matching channel pair. Each writer builds its
 * text in the shared line_ list and passes it to its OutputFile in one write. The per-line writers
 * advance the numbering counters in AnalysisState only while their file is open.
 */
#include "OutputWriters.h"

#include <string_view>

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

std::int64_t Magnitude(std::int64_t v) {
    return v < 0 ? -v : v;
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

void OutputWriters::WriteEventLine(AnalysisState& state) {
    if (!events_.isOpen())
        return;
    // The counter is raised before printing, so the first event line is numbered 1.
    state.EventsWritten += 1;
    const EventRecord& event = state.LastEvent;
    line_.clear();
    line_.number(state.EventsWritten).nextZone();
    line_.number(event.Seconds).nextZone();
    line_.number(event.NanoSeconds);
    // Channels are indexed from 1, and each one adds its trigger flag, rising time and time over
    // threshold.
    for (int n = 1; n <= kChannels; ++n) {
        line_.nextZone().flag(event.ChTrig[n]);
        line_.nextZone().number(event.ChRisingTime[n]);
        line_.nextZone().number(event.ChTOT[n]);
    }
    line_.endLine();
    events_.write(line_.str());
}

void OutputWriters::WriteLifetimeLines(AnalysisState& state) {
    if (!lifetimes_.isOpen())
        return;
    const EventRecord& event = state.LastEvent;
    line_.clear();
    // j starts at i, so a channel is paired with itself at difference 0, which only a range
    // starting at or below 0 accepts. The break keeps at most one line per channel i. For example,
    // take channels 1 and 3 triggered at 100 and 350 ns with a range of 50 to 1000: i=1 gives 0
    // (rejected) and then 250 (written), and i=3 gives only 0.
    for (int i = 1; i <= kChannels; ++i) {
        for (int j = i; j <= kChannels; ++j) {
            if (!event.ChTrig[i] || !event.ChTrig[j])
                continue;
            // LifetimeNs keeps the last difference tried, whether or not it was in range.
            state.LifetimeNs = Magnitude(event.ChRisingNs[i] - event.ChRisingNs[j]);
            if (state.MinLifetime <= state.LifetimeNs && state.LifetimeNs <= state.MaxLifetime) {
                state.LifetimesWritten += 1;
                line_.number(state.LifetimesWritten).nextZone();
                line_.number(state.LifetimeNs).nextZone();
                line_.text(event.UTCTime.view()).nextZone();
                line_.number(event.EventClock).endLine();
                break;
            }
        }
    }
    // All of an event's lines go out in one write; an event with no match writes nothing.
    if (!line_.str().empty())
        lifetimes_.write(line_.str());
}

bool OutputWriters::flushAll() {
    // Both flushes run before the results are combined, so a failure in the first file still lets
    // the second one flush.
    const bool e = events_.flush();
    const bool l = lifetimes_.flush();
    return e && l;
}

bool OutputWriters::closeAll() {
    // Likewise, both files are closed whatever the first close returns.
    const bool e = events_.close();
    const bool l = lifetimes_.close();
    return e && l;
}

}  // namespace velk
