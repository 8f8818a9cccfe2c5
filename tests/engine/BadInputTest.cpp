// Hostile logs: line noise, cut lines, mixed line ends, binary junk, huge lines,
// out-of-range settings and counter wraps. Each runs as a whole batch pass with
// both outputs, and the expected counts and output lines are worked out from the
// decoding rules by hand, not taken from the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <functional>
#include <random>
#include <utility>

#include "batch/BatchRun.h"
#include "support/Logs.h"
#include "support/PassRules.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

using test::DataLine;
using test::JoinLines;
using test::Log;

// ---- The output lines as the print-zone rules lay them out ----------------

constexpr std::size_t kZone = 14;

std::string Num(std::int64_t v) {
    std::string text(1, v < 0 ? '-' : ' ');
    text += std::to_string(v < 0 ? -v : v);
    text += ' ';
    return text;
}

// Items joined by "," (next print zone); the line ends in CR LF.
std::string Zoned(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += items[i];
        if (i + 1 < items.size())
            out.resize((out.size() + kZone - 1) / kZone * kZone, ' ');
    }
    return out + "\r\n";
}

struct Ch {
    bool trig = false;
    std::int64_t re = 0;
    std::int64_t tot = 0;
};
using Channels = std::array<Ch, 4>;
const Ch kNone{};

std::string EventLine(std::int64_t recNo, std::int64_t seconds, std::int64_t ns,
                      const Channels& ch) {
    std::vector<std::string> items{Num(recNo), Num(seconds), Num(ns)};
    for (const Ch& c : ch) {
        items.push_back(c.trig ? "True" : "False");
        items.push_back(Num(c.re));
        items.push_back(Num(c.tot));
    }
    return Zoned(items);
}

std::string LifetimeLine(std::int64_t recNo, std::int64_t ns, const std::string& utcTime,
                         std::int64_t clock) {
    return Zoned({Num(recNo), Num(ns), utcTime, Num(clock)});
}

std::string Quoted(const std::string& text) {
    return " \"" + text + "\"\r\n";
}

std::string EventsHeading(const std::string& input) {
    return Quoted("Events/Triggers File") + Quoted("Input File: " + input) + "\r\n" +
           Quoted("(Seconds: between first event and last 1PPS GPS signal)") +
           Quoted("(Nanoseconds: between last 1PPS and event trigger)") +
           Quoted("(Trig: T/F, did this channel trigger during this event?)") +
           Quoted("(RE: TMC clock ticks (1.25ns) between event trigger and channel trigger)") +
           Quoted("(TOT: TMC clock ticks between rising edge and falling edge)") + "\r\n" +
           Zoned({" RecNo", "Seconds", "NanoSeconds", "Trig1", "RE1", "TOT1", "Trig2", "RE2",
                  "TOT2", "Trig3", "RE3", "TOT3", "Trig4", "RE4", "TOT4"}) +
           " " + std::string(73, '-') + "\r\n";
}

std::string LifetimesHeading(const std::string& input, std::int32_t min, std::int32_t max) {
    return Quoted("Lifetimes File ") + Quoted("Input File: " + input) + "\r\n" +
           " \"Lifetimes from " + Num(min) + "to:" + Num(max) + "\"\r\n" +
           Quoted("(any two triggers within this range within an event)") + "\r\n" +
           Zoned({" Recno", "Lifetime(ns)", "UTCTime", "FPGAClock"}) + " " + std::string(48, '-') +
           "\r\n";
}

// ---- Logs -----------------------------------------------------------------

std::string Hex8(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// Record lines by the reader's rule (CR, CR LF or a lone LF; a last line without
// an end counts), told apart here without the reader.
std::int64_t CountRecords(const std::string& bytes) {
    std::int64_t records = 0;
    bool open = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            ++records;
            open = false;
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            open = true;
        }
    }
    return records + (open ? 1 : 0);
}

// A gate of 1000 ns: 25 FPGA ticks.
const std::string kGate = test::Gate(1000);
const std::string kEnd = "end of run";

// Three events, one second apart on the board's clock, 2048 ticks after 1PPS.
const std::string kA = DataLine("00001000", "A5 00 00 00 00 00 00 00", "00000800", "120000.000");
const std::string kB = DataLine("00003000", "B5 3A 2C 00 20 00 38 00", "00002800", "120001.500");
const std::string kC = DataLine("00005000", "A0 00 00 00 00 00 00 00", "00004800", "120002.000");
// A continuation of A, two ticks on: ch1 falls at 2*32+31, ch2 rises at 2*32+10.
const std::string kK = DataLine("00001002", "00 3F 2A 00 00 00 00 00", "00000800", "120000.000");

constexpr std::int64_t kNs2048Ticks = 2048 * 40;
const Channels kAChannels{Ch{true, 5, 0}, kNone, kNone, kNone};
const Channels kAWithK{Ch{true, 5, 90}, Ch{true, 74, 0}, kNone, kNone};
const Channels kBChannels{Ch{true, 21, 5}, Ch{true, 12, 0}, Ch{true, 0, 0}, Ch{true, 24, 0}};
const Channels kCChannels{Ch{true, 0, 0}, kNone, kNone, kNone};

std::vector<std::string> BaseLines() {
    return {kGate, kA, kB, kC, kEnd};
}

// A, B and C written in order (C is closed by the last line).
std::vector<std::string> AbcEvents() {
    return {EventLine(1, 0, kNs2048Ticks, kAChannels), EventLine(2, 1, kNs2048Ticks, kBChannels),
            EventLine(3, 2, kNs2048Ticks, kCChannels)};
}

// ---- The table ------------------------------------------------------------

struct Counts {
    std::int64_t records, header, data, validData, eventsTotal, validEvents;
};

struct BadInput {
    BadInput(std::string name_, std::function<std::string()> bytes_, Counts counts_,
             std::vector<std::string> eventLines_, std::vector<std::string> lifetimeLines_,
             std::int32_t maxLifetime_ = 10000,
             std::function<void(const AnalysisState&)> alsoCheck_ = {})
        : name(std::move(name_)),
          bytes(std::move(bytes_)),
          counts(counts_),
          eventLines(std::move(eventLines_)),
          lifetimeLines(std::move(lifetimeLines_)),
          maxLifetime(maxLifetime_),
          alsoCheck(std::move(alsoCheck_)) {}

    std::string name;
    std::function<std::string()> bytes;  // made when the case runs: some are large
    Counts counts;
    std::vector<std::string> eventLines;
    std::vector<std::string> lifetimeLines;
    std::int32_t maxLifetime;
    std::function<void(const AnalysisState&)> alsoCheck;
};

std::ostream& operator<<(std::ostream& out, const BadInput& c) {
    return out << c.name;
}

constexpr Counts kBaseCounts{5, 2, 3, 3, 3, 3};

std::vector<BadInput> LineEndCases() {
    const auto base = BaseLines();
    return {
        {"empty file", [] { return std::string(); }, {0, 0, 0, 0, 0, 0}, {}, {}},
        {"line ends only", [] { return std::string("\r\n\n\r\r\n"); }, {4, 4, 0, 0, 0, 0}, {}, {}},
        {"CR LF", [base] { return JoinLines(base, {"\r\n"}); }, kBaseCounts, AbcEvents(), {}},
        {"CR only", [base] { return JoinLines(base, {"\r"}); }, kBaseCounts, AbcEvents(), {}},
        {"LF only", [base] { return JoinLines(base, {"\n"}); }, kBaseCounts, AbcEvents(), {}},
        {"mixed CR, LF and CR LF",
         [base] {
             return JoinLines(base, {"\r", "\n", "\r\n"});
         },
         kBaseCounts,
         AbcEvents(),
         {}},
        // LF ends a line and the CR after it ends an empty one.
        {"LF CR pairs add an empty line each",
         [base] { return JoinLines(base, {"\n\r"}); },
         {10, 7, 3, 3, 3, 3},
         AbcEvents(),
         {}},
        {"last line without a line end",
         [base] { return JoinLines(base, {"\r\n"}, false); },
         kBaseCounts,
         AbcEvents(),
         {}},
        // The last line opens an event that is counted but never closed.
        {"last line is a first line without a line end",
         [] {
             return JoinLines({kGate, kA, kB, kC}, {"\r\n"}, false);
         },
         {4, 1, 3, 3, 3, 3},
         {EventLine(1, 0, kNs2048Ticks, kAChannels), EventLine(2, 1, kNs2048Ticks, kBChannels)},
         {}},
    };
}

std::vector<BadInput> JunkCases() {
    constexpr std::size_t k50MB = 50u << 20;
    return {
        {"single line of 50 MB",
         [] {
             std::string junk(k50MB, 'x');
             for (std::size_t i = 0; i < junk.size(); i += 4099)
                 junk[i] = '\xff';
             return Log({kGate, kA, junk, kB, kC, kEnd});
         },
         {6, 3, 3, 3, 3, 3},
         AbcEvents(),
         {}},
        // A data line stays one whatever follows column 72.
        {"data line padded to 50 MB",
         [] {
             return Log({kGate, kA, kB + std::string(k50MB - kB.size(), '9'), kC, kEnd});
         },
         kBaseCounts,
         AbcEvents(),
         {}},
        {"binary bytes with NULs",
         [] {
             std::mt19937 random(12345);
             const std::string alphabet(
                 "\0\0\0\r\n \xff\x80\x7f"
                 "A0F9:",
                 14);
             std::string junk(1 << 16, '\0');
             for (char& c : junk)
                 c = alphabet[random() % alphabet.size()];
             return junk + "\r\n" + Log({kGate, kA, kB + std::string("\0\0\0", 3), kC, kEnd});
         },
         {},  // filled in below: the records of the junk depend on its bytes
         AbcEvents(),
         {}},
    };
}

// Cuts of B (an event's first line) and of K (a continuation of A) at every
// length from 1 to 72. Under 42 columns a line is a header line; from 42 on it
// is a data line, whose GPS status in column 61 is a blank until the cut reaches it.
std::vector<BadInput> CutCases() {
    std::vector<BadInput> cases;
    for (std::size_t length = 1; length <= kB.size(); ++length) {
        const bool data = length >= 42;
        const bool good = length >= 61;
        BadInput first{"first line cut to " + std::to_string(length),
                       [length] {
                           return Log({kGate, kA, kB.substr(0, length), kC, kEnd});
                       },
                       {5, data ? 2 : 3, data ? 3 : 2, good ? 3 : 2, data ? 3 : 2, good ? 3 : 2},
                       {},
                       {}};
        if (good) {
            first.eventLines = AbcEvents();
        } else {
            first.eventLines = {EventLine(1, 0, kNs2048Ticks, kAChannels),
                                EventLine(2, 2, kNs2048Ticks, kCChannels)};
        }
        cases.push_back(first);
        cases.push_back({"continuation cut to " + std::to_string(length),
                         [length] {
                             return Log({kGate, kA, kK.substr(0, length), kC, kEnd});
                         },
                         {5, data ? 2 : 3, data ? 3 : 2, good ? 3 : 2, 2, 2},
                         {EventLine(1, 0, kNs2048Ticks, data ? kAWithK : kAChannels),
                          EventLine(2, 2, kNs2048Ticks, kCChannels)},
                         {}});
    }
    return cases;
}

// B with one character of a numeric column replaced by "G". An unreadable clock,
// 1PPS count, time or date makes the line a header line; an edge digit that is
// not one reads as no tag and a count of 0; the GPS fields are not in the files.
std::vector<BadInput> NonHexCases() {
    enum class Outcome { Header, NoTag, Event };
    struct Column {
        std::size_t col;
        Outcome outcome;
        Channels b;
    };
    const Channels b = kBChannels;
    auto with = [&b](int n, Ch ch) {
        Channels changed = b;
        changed[n - 1] = ch;
        return changed;
    };
    std::vector<Column> columns;
    for (std::size_t col : {1,  2,  3,  4,  5,  6,  7,  8,  34, 35, 36, 37, 38, 39, 40, 41,
                            43, 44, 45, 46, 47, 48, 50, 51, 52, 54, 55, 56, 57, 58, 59})
        columns.push_back({col, Outcome::Header, b});
    columns.push_back({10, Outcome::NoTag, b});
    columns.push_back({11, Outcome::Event, with(1, {true, 16, 10})});
    columns.push_back({13, Outcome::Event, with(1, {true, 21, 0})});
    columns.push_back({14, Outcome::Event, with(1, {true, 21, -5})});
    columns.push_back({16, Outcome::Event, with(2, kNone)});
    columns.push_back({17, Outcome::Event, with(2, {true, 0, 0})});
    columns.push_back({22, Outcome::Event, with(3, kNone)});
    columns.push_back({28, Outcome::Event, with(4, kNone)});
    columns.push_back({29, Outcome::Event, with(4, {true, 16, 0})});
    for (std::size_t col : {19, 20, 23, 25, 26, 31, 32, 63, 64, 66, 68, 69, 70, 71, 72})
        columns.push_back({col, Outcome::Event, b});

    std::vector<BadInput> cases;
    for (const Column& c : columns) {
        std::string line = kB;
        line[c.col - 1] = 'G';
        BadInput row{"G in column " + std::to_string(c.col),
                     [line] {
                         return Log({kGate, kA, line, kC, kEnd});
                     },
                     {},
                     {},
                     {}};
        const auto aAndC = std::vector<std::string>{EventLine(1, 0, kNs2048Ticks, kAChannels),
                                                    EventLine(2, 2, kNs2048Ticks, kCChannels)};
        switch (c.outcome) {
            case Outcome::Header:
                row.counts = {5, 3, 2, 2, 2, 2};
                row.eventLines = aAndC;
                break;
            case Outcome::NoTag:  // a data line 8192 ticks after A: outside its gate
                row.counts = {5, 2, 3, 3, 2, 2};
                row.eventLines = aAndC;
                break;
            case Outcome::Event:
                row.counts = kBaseCounts;
                row.eventLines = {EventLine(1, 0, kNs2048Ticks, kAChannels),
                                  EventLine(2, 1, kNs2048Ticks, c.b),
                                  EventLine(3, 2, kNs2048Ticks, kCChannels)};
                break;
        }
        cases.push_back(row);
    }
    return cases;
}

// Out-of-range header numbers, gate windows at the top of the range, events far
// from their 1PPS count and FPGA counter wraps.
std::vector<BadInput> RangeCases() {
    // An event at 0x10000 (4096 ticks after 1PPS) with continuations 819 and 820
    // ticks on. Under the 32767 ns ceiling the gate is 819.175 ticks: the first
    // joins, with a time of 819 * 32 + 31 counts (32798 ns), the second does not.
    auto topOfGate = [](std::vector<std::string> headers) {
        headers.push_back(DataLine("00010000", "A0 00 00 00 00 00 00 00", "0000F000"));
        headers.push_back(DataLine(Hex8(0x10000 + 819), "00 00 3F 00 00 00 00 00", "0000F000"));
        headers.push_back(DataLine(Hex8(0x10000 + 820), "00 00 00 00 20 00 00 00", "0000F000"));
        headers.push_back(kEnd);
        return Log(headers);
    };
    const std::string topEvent =
        EventLine(1, 0, 4096 * 40, {Ch{true, 0, 0}, Ch{true, 26239, 0}, kNone, kNone});
    const std::string topLifetime = LifetimeLine(1, 32798, "120000.000", 0x10000);
    auto gateIsCeiling = [](const AnalysisState& s) { EXPECT_EQ(s.Setup.GateWindow, 32767); };

    const Channels ch1At0{Ch{true, 0, 0}, kNone, kNone, kNone};
    auto oneEvent = [](const std::string& clock, const std::string& pps) {
        return Log({kGate, DataLine(clock, "A0 00 00 00 00 00 00 00", pps), kEnd});
    };
    // The second channel rises 8 ticks (or, across the wrap, 18 ticks) after the
    // first: 8 * 32 + 5 = 261 counts (326 ns), 18 * 32 + 5 = 581 counts (726 ns).
    auto wrapped = [](const std::string& first, const std::string& pps, const std::string& next) {
        return Log({kGate, DataLine(first, "A0 00 00 00 00 00 00 00", pps),
                    DataLine(next, "00 00 25 00 00 00 00 00", pps), kEnd});
    };
    constexpr std::int64_t kWrap = std::int64_t{1} << 32;

    std::vector<BadInput> cases{
        {"header numbers beyond 16 bits",
         [topOfGate] {
             return topOfGate(
                 {"Coincidence 1-4: 1E9", "PipeDly,PreTrig: -99999", "Gate Width     : 99999"});
         },
         {7, 4, 3, 3, 1, 1},
         {topEvent},
         {topLifetime},
         40000,
         [](const AnalysisState& s) {
             EXPECT_EQ(s.Setup.CoincidenceLevel, 32767);
             EXPECT_EQ(s.Setup.PreTrigWindow, -32768);
             EXPECT_EQ(s.Setup.GateWindow, 32767);
             EXPECT_EQ(s.Setup.PostTrigWindow, 65535);  // held exactly, not wrapped
         }},
        {"gate window of 32768 ns",
         [topOfGate] { return topOfGate({"Gate Width     : 32768"}); },
         {5, 2, 3, 3, 1, 1},
         {topEvent},
         {topLifetime},
         40000,
         gateIsCeiling},
        {"event 2.2 s after its 1PPS count",
         [oneEvent] { return oneEvent(Hex8(0x00100000 + 55'000'000), "00100000"); },
         {3, 2, 1, 1, 1, 1},
         {EventLine(1, 0, 2'200'000'000, ch1At0)},
         {}},
        // Twelve digits: the number fills its print zone exactly.
        {"event 2^32 - 1 ticks after its 1PPS count",
         [oneEvent] { return oneEvent("FFFFFFFF", "00000000"); },
         {3, 2, 1, 1, 1, 1},
         {EventLine(1, 0, 171'798'691'800, ch1At0)},
         {}},
        {"clock wraps between 1PPS and the first line",
         [wrapped] { return wrapped("00000100", "FFFFFF00", "00000108"); },
         {4, 2, 2, 2, 1, 1},
         {EventLine(1, 0, 512 * 40, {Ch{true, 0, 0}, Ch{true, 261, 0}, kNone, kNone})},
         {LifetimeLine(1, 326, "120000.000", kWrap + 0x100)}},
        {"clock wraps between the first line and a continuation",
         [wrapped] { return wrapped("FFFFFFF0", "FFFFFF00", "00000002"); },
         {4, 2, 2, 2, 1, 1},
         {EventLine(1, 0, 0xF0 * 40, {Ch{true, 0, 0}, Ch{true, 581, 0}, kNone, kNone})},
         {LifetimeLine(1, 726, "120000.000", 0xFFFFFFF0)}},
        // A clock one tick behind the event reads as a full wrap ahead: far outside the gate.
        {"clock runs back within an event",
         [wrapped] { return wrapped("00001000", "00000800", "00000FFF"); },
         {4, 2, 2, 2, 1, 1},
         {EventLine(1, 0, kNs2048Ticks, ch1At0)},
         {}},
    };
    return cases;
}

std::vector<BadInput> AllCases() {
    std::vector<BadInput> all;
    for (auto part : {LineEndCases(), JunkCases(), CutCases(), NonHexCases(), RangeCases()})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::string CaseName(const ::testing::TestParamInfo<BadInput>& info) {
    std::string name;
    for (char c : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class BadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, PassEndsWithConsistentCountsAndTheFilesTheRulesGive) {
    const BadInput& c = GetParam();
    const std::string bytes = c.bytes();
    Counts counts = c.counts;
    if (c.name == "binary bytes with NULs") {
        const std::int64_t junk = CountRecords(bytes.substr(0, bytes.find(kGate)));
        counts = {junk + 5, junk + 2, 3, 3, 3, 3};
    }
    ASSERT_EQ(CountRecords(bytes), counts.records) << "the case's own arithmetic";

    test::TempDir dir;
    const std::string input = dir.file("input.txt");
    test::WriteFile(input, bytes);
    AnalysisState state;
    RecordReader reader;
    ASSERT_TRUE(reader.open(input));
    state.Input = &reader;
    state.InputPath = input;
    OutputWriters writers;
    BatchRun run(state, writers);
    const BatchOptions options{
        true,  true, dir.file("events.txt"), dir.file("lifetimes.txt"), 200, c.maxLifetime, {},
        false, ""};
    ASSERT_TRUE(run.begin(options));
    // A slice without time steps at least 512 lines unless the input ends, so a
    // pass that needs more slices than this has stopped moving on.
    const std::size_t maxSlices = bytes.size() / 512 + 3;
    std::size_t slices = 0;
    while (run.runSlice(std::chrono::nanoseconds(0)) == BatchStatus::Running && slices < maxSlices)
        ++slices;
    ASSERT_EQ(run.status(), BatchStatus::Finished) << run.error();
    ASSERT_TRUE(writers.closeAll());
    EXPECT_EQ(reader.bytesRead(), bytes.size());

    const RunCounters& k = state.Counters;
    EXPECT_EQ(state.RecordsRead, counts.records);
    EXPECT_EQ(k.HeaderLines, counts.header);
    EXPECT_EQ(k.DataLines, counts.data);
    EXPECT_EQ(k.ValidDataLines, counts.validData);
    EXPECT_EQ(k.EventsTotal, counts.eventsTotal);
    EXPECT_EQ(k.ValidEvents, counts.validEvents);
    EXPECT_EQ(test::BrokenPassRules(state), std::vector<std::string>{});

    std::string events = EventsHeading(input);
    for (const std::string& line : c.eventLines)
        events += line;
    std::string lifetimes = LifetimesHeading(input, 200, c.maxLifetime);
    for (const std::string& line : c.lifetimeLines)
        lifetimes += line;
    EXPECT_EQ(test::ReadFile(dir.path() / "events.txt"), events);
    EXPECT_EQ(test::ReadFile(dir.path() / "lifetimes.txt"), lifetimes);
    EXPECT_EQ(state.EventsWritten, static_cast<std::int64_t>(c.eventLines.size()));
    EXPECT_EQ(state.LifetimesWritten, static_cast<std::int64_t>(c.lifetimeLines.size()));
    if (c.alsoCheck)
        c.alsoCheck(state);
}

INSTANTIATE_TEST_SUITE_P(Logs, BadInputTest, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace velk
