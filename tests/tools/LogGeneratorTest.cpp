// velk-loggen: the output without quirks stays what it was, and each quirk puts its own
// real-board feature into the log, alone, without changing the events.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "GeneratedLog.h"
#include "engine/BoardRecord.h"
#include "engine/DataLineColumns.h"
#include "tools/LogGenerator.h"

namespace velk::test {
namespace {

using loggen::Options;

// ---------------------------------------------------------------------------------------
// Without quirks a seed gives the same bytes as the generator did before quirks existed.

std::uint64_t Fnv1a64(std::string_view bytes) {
    // The 64-bit FNV-1a offset basis; each byte is XORed in and then multiplied by the FNV prime,
    // and unsigned wrap keeps the result modulo 2^64.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// One parameter of UnchangedWithoutQuirks: the name becomes the test's name suffix, set adjusts
// default Options, and size and fnv1a are what the generated log must match.
struct Snapshot {
    const char* name;
    // Applied to a default-constructed Options, so any field it does not touch keeps its default.
    std::function<void(Options&)> set;
    std::size_t size;
    std::uint64_t fnv1a;
};

// Sizes and FNV-1a hashes of logs written by the generator before quirks were added.
const Snapshot kSnapshots[] = {
    {"Default", [](Options&) {}, 161573, 0xfe504d985f83f591ull},
    {"Seed7", [](Options& o) { o.events = 2000, o.seed = 7; }, 314826, 0x1fb21107a2a1894dull},
    {"FaultsLf", [](Options& o) { o.events = 3000, o.seed = 11, o.faults = true, o.eol = "\n"; },
     470573, 0x66696d922b384d71ull},
    {"FaultsCr", [](Options& o) { o.events = 1500, o.seed = 3, o.faults = true, o.eol = "\r"; },
     234394, 0x691a40bbdf083404ull},
    {"ByLinesWithPhysicsOptions",
     [](Options& o) {
         o.byLines = true, o.lines = 5000, o.seed = 42, o.gateNs = 640, o.rateHz = 25;
         o.decayFraction = 0.3, o.lifetimeNs = 1500;
     },
     368549, 0xb6e5d52a625b23a0ull},
    {"SeedZeroSlowRate", [](Options& o) { o.events = 500, o.seed = 0, o.rateHz = 0.01; }, 82467,
     0xcc53a72789795754ull},
    // Many times the output buffer, so that writing it out between events is covered.
    {"FaultsBig",
     [](Options& o) { o.byLines = true, o.lines = 200000, o.seed = 99, o.faults = true; }, 14662182,
     0x8712e80c3d2ba51cull},
};

// One SameBytesAsBefore test is instantiated per kSnapshots entry.
class UnchangedWithoutQuirks : public testing::TestWithParam<Snapshot> {};

// Size and hash are both checked: a size mismatch shows at once how far off the output is, and the
// hash catches changes that keep the same length.
TEST_P(UnchangedWithoutQuirks, SameBytesAsBefore) {
    Options options;
    GetParam().set(options);
    const std::string log = GenerateLog(options);
    EXPECT_EQ(log.size(), GetParam().size);
    EXPECT_EQ(Fnv1a64(log), GetParam().fnv1a);
}

// Test names come from the snapshot names, so each must be a valid gtest identifier such as
// "Seed7".
INSTANTIATE_TEST_SUITE_P(Snapshots, UnchangedWithoutQuirks, testing::ValuesIn(kSnapshots),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// What a log shows, found by reading it as a log reader would.

struct DataLine {
    // Starts at the data line itself, after any glued prefix, so the fixed column offsets below
    // apply to it.
    std::string_view text;   // without anything glued before it
    // Holds up to three characters, since DataLines tries only offsets 0 to 3.
    std::string_view glued;  // characters before the data line, "" for a clean line
};

// Eight hexadecimal digits; a damaged line's count reads as 0.
std::uint32_t Hex(std::string_view s) {
    // Only uppercase hex digits are accepted: one lowercase letter, blank or other character makes
    // the whole value 0. For example "0000001F" gives 31, and more than eight digits wrap modulo
    // 2^32.
    std::uint32_t v = 0;
    for (char c : s) {
        const std::size_t d = std::string_view("0123456789ABCDEF").find(c);
        if (d == std::string_view::npos)
            return 0;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
}
// Eight characters from index 33, between the blanks IsDataLine requires at columns 33 and 42.
// These helpers assume the line is long enough, which DataLines ensures by keeping only lines of
// 72 or more characters.
std::string_view Pps(std::string_view l) {
    return l.substr(33, 8);
}
// Six characters from index 42, just after the blank at column 42.
std::string_view Second(std::string_view l) {
    return l.substr(42, 6);
}  // HHMMSS
std::string_view Date(std::string_view l) {
    return l.substr(53, 6);
}
// Index 60 is in range because DataLines keeps only lines of at least 72 characters.
char Status(std::string_view l) {
    return l[60];
}
// Index 9 is the first digit of the second word, just after the blank at column 9; a digit 8 to F
// there, that is one with its top bit set, counts as opening an event.
bool OpensEvent(std::string_view l) {
    return std::string_view("89ABCDEF").find(l[9]) != std::string_view::npos;
}

// Each split line is tried at offsets 0 to 3, and the first offset that gives the data-line shape
// with at least 72 characters wins, so the shortest glued prefix is taken. A line with more glued
// characters, or one too short once stripped, is dropped.
std::vector<DataLine> DataLines(std::string_view log) {
    std::vector<DataLine> out;
    for (std::string_view line : SplitLines(log)) {
        // The k < line.size() bound keeps substr from throwing on lines shorter than four
        // characters.
        for (std::size_t k = 0; k <= 3 && k < line.size(); ++k) {
            if (IsDataLine(line.substr(k)) && line.substr(k).size() >= 72) {
                out.push_back({line.substr(k), line.substr(0, k)});
                break;
            }
        }
    }
    return out;
}

// Each feature is detected on its own and named in a set, so repeats collapse. The tests compare
// the whole set, so a stray feature fails just as a missing one does.
std::set<std::string> Features(std::string_view log) {
    std::set<std::string> found;
    const auto has = [&](std::string_view s) { return log.find(s) != std::string_view::npos; };
    // Both pieces of the current firmware's V1 reply must appear, and the older "PipeDly,PreTrig:"
    // wording must not.
    if (has(" Veto Enable    : On          VE 0 (Off),  VE 1 (On)") &&
        has("\n Pipe Line Delay:   200 nS    Cmd DT") && !has("PipeDly,PreTrig:"))
        found.insert("current V1 reply");
    // The DC register reply is present while no "Gate Width" row is, so the gate can only be read
    // from the reply.
    if (has("\nDC C0=3F C1=71 C2=") && !has("Gate Width"))
        found.insert("gate only in DC reply");
    // The raw text is searched here because SplitLines would turn "\r\r\n" into a line end
    // followed by an empty line, losing the doubled CR.
    if (has("V1\r\r\n") && has("CE\r\r\n"))
        found.insert("echo CR CR LF");
    // A whole line of exactly ">V1" means the prompt sits right before the echoed command.
    for (std::string_view line : SplitLines(log)) {
        if (line == ">V1")
            found.insert("prompt before echo");
    }

    const std::vector<DataLine> lines = DataLines(log);
    // Counts data lines with no GPS fix. After the loop it decides between "never locked" and
    // "unlocked stretch".
    std::size_t unlocked = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view l = lines[i].text;
        // A single key letter in front of the data line, left over from a command typed while data
        // was streaming.
        if (lines[i].glued == "S" || lines[i].glued == "V")
            found.insert("key glued to data line");
        if (lines[i].glued == ">")
            found.insert("prompt glued to data line");
        // An unlocked line is one with status V and the all-zero date.
        if (Status(l) == 'V' && Date(l) == "000000")
            ++unlocked;
        // The 32-bit difference handles a trigger count that wrapped past its 1PPS count. The
        // result is 64-bit, so multiplying by 40 cannot overflow.
        const std::uint64_t sincePps = (Hex(l.substr(0, 8)) - Hex(Pps(l))) & 0xFFFFFFFFu;
        // At 40 ns a count, the threshold is 25,000,000 counts (0x017D7840), one second at 25 MHz.
        // Only opening lines with status A are checked, so unlocked lines never count.
        if (Status(l) == 'A' && OpensEvent(l) && sincePps * 40 >= 1'000'000'000)
            found.insert("event 1 s or more after its 1PPS count");
        // The remaining checks compare a line with the one before it, so the first line has
        // nothing to compare with.
        if (i == 0)
            continue;
        const std::string_view prev = lines[i - 1].text;
        // The 1PPS count stepped while the HHMMSS string stayed the same.
        if (Pps(l) != Pps(prev) && Second(l) == Second(prev))
            found.insert("new 1PPS count with old time");
        // The zero-date exclusions keep a move between unlocked and locked lines from counting as
        // a date turn. The "2359" prefix requires the new date to appear while the clock still
        // reads 23:59.
        if (Date(l) != Date(prev) && Date(l) != "000000" && Date(prev) != "000000" &&
            Second(l).substr(0, 4) == "2359")
            found.insert("date turned before time");
    }
    // If every data line is unlocked the GPS never locked, and if only some are it was an unlocked
    // stretch. A log with no data lines gets neither.
    if (unlocked > 0)
        found.insert(unlocked == lines.size() ? "GPS never locked" : "GPS unlocked stretch");
    return found;
}

// Columns 1..33 of every data line: the counts and edges of the events.
std::vector<std::string_view> EventColumns(std::string_view log) {
    // These 33 characters end before the 1PPS and GPS fields, which the quirks change. Comparing
    // them shows whether the events themselves moved.
    std::vector<std::string_view> out;
    for (const DataLine& l : DataLines(log))
        out.push_back(l.text.substr(0, 33));
    return out;
}

// ---------------------------------------------------------------------------------------

struct QuirkCase {
    // Used both as the test name and as the case's label.
    const char* name;
    // A bitwise OR of loggen quirk flags; 0 means no quirks.
    unsigned quirks;
    // The exact set Features must return, and nothing more.
    std::set<std::string> features;
};

// "All" expects ten features and not "GPS never locked", because kAllQuirks leaves
// kQuirkGpsNeverLocked out, as EveryListedNameParses shows by ORing it in separately.
const QuirkCase kQuirkCases[] = {
    {"None", 0, {}},
    {"Firmware", loggen::kQuirkFirmware, {"current V1 reply"}},
    {"DcReply", loggen::kQuirkDcReply, {"gate only in DC reply"}},
    {"EchoCrCrLf", loggen::kQuirkEchoCrCrLf, {"echo CR CR LF"}},
    {"Splice",
     loggen::kQuirkSplice,
     {"prompt before echo", "key glued to data line", "prompt glued to data line"}},
    {"GpsUnlocked", loggen::kQuirkGpsUnlocked, {"GPS unlocked stretch"}},
    {"PpsGlitch", loggen::kQuirkPpsGlitch, {"new 1PPS count with old time"}},
    {"DateRollover", loggen::kQuirkDateRollover, {"date turned before time"}},
    {"MissedPps", loggen::kQuirkMissedPps, {"event 1 s or more after its 1PPS count"}},
    {"GpsNeverLocked", loggen::kQuirkGpsNeverLocked, {"GPS never locked"}},
    {"GpsNoFix", loggen::kQuirkGpsNoFix, {"GPS never locked"}},
    {"All",
     loggen::kAllQuirks,
     {"current V1 reply", "gate only in DC reply", "echo CR CR LF", "prompt before echo",
      "key glued to data line", "prompt glued to data line", "GPS unlocked stretch",
      "new 1PPS count with old time", "date turned before time",
      "event 1 s or more after its 1PPS count"}},
};

// Each quirk case is paired with a seed, so every feature must show up whatever the random draw.
class QuirkFeatures : public testing::TestWithParam<std::tuple<QuirkCase, std::uint64_t>> {
  protected:
    // Both tests build their options here, so LeaveTheEventsAsTheyAre differs from the quirky run
    // only in the quirks field.
    Options options() const {
        Options o;
        o.events = 400;
        o.seed = std::get<1>(GetParam());
        o.quirks = std::get<0>(GetParam()).quirks;
        return o;
    }
};

// The sets are compared for equality, so a quirk leaking a second feature fails as well.
TEST_P(QuirkFeatures, ShowExactlyTheirOwnFeatures) {
    EXPECT_EQ(Features(GenerateLog(options())), std::get<0>(GetParam()).features);
}

// The same seed with quirks cleared must give the same event columns, line for line. A quirk that
// drew extra random numbers, or added or dropped a data line, would shift them.
TEST_P(QuirkFeatures, LeaveTheEventsAsTheyAre) {
    Options plain = options();
    plain.quirks = 0;
    const std::string quirky = GenerateLog(options());
    const std::string clean = GenerateLog(plain);
    EXPECT_EQ(EventColumns(quirky), EventColumns(clean));
}

// Twelve cases times three seeds gives 36 instances of each test, named like "SpliceSeed21".
INSTANTIATE_TEST_SUITE_P(EachQuirk, QuirkFeatures,
                         testing::Combine(testing::ValuesIn(kQuirkCases),
                                          testing::Values(3u, 21u, 1000u)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "Seed" +
                                    std::to_string(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------------------
// Status and scaler lines in the board's own form, which leave the events of a seed as
// they were while the pressure does not move the rate.

bool IsStatusRecord(std::string_view line) {
    // substr(0, 3) on a shorter line returns what there is and does not throw, so empty lines are
    // simply rejected.
    return line.substr(0, 3) == "ST " || line.substr(0, 3) == "DS ";
}

// Adding status records must only insert ST and DS lines. Every other line of the seed must stay
// byte for byte the same.
TEST(StatusRecords, LeaveTheLinesOfTheSeedAsTheyWere) {
    Options plain;
    plain.events = 6000;
    plain.rateHz = 2;
    plain.seed = 5;
    Options status = plain;
    // A 20 mbar pressure swing together with identical remaining lines shows that pressure changes
    // do not feed back into the event rate.
    status.statusMinutes = 5;
    status.weather.pressureAmplitudeMbar = 20;
    // The status log with its ST and DS lines removed, each kept line rejoined with CR LF.
    std::string without;
    std::map<std::string, int> records;
    const std::string withStatus = GenerateLog(status);
    for (std::string_view line : SplitLines(withStatus)) {
        // Counted under their two-letter prefix, "ST" or "DS".
        if (IsStatusRecord(line))
            records[std::string(line.substr(0, 2))] += 1;
        else
            without.append(line).append("\r\n");
    }
    // 50 minutes of events hold 9 or 10 status times.
    EXPECT_GE(records["ST"], 9);
    // Every ST record has a matching DS record.
    EXPECT_EQ(records["DS"], records["ST"]);
    // The plain log is rejoined the same way, so line ending differences cannot break the
    // comparison.
    std::string plainLines;
    const std::string plainLog = GenerateLog(plain);
    for (std::string_view line : SplitLines(plainLog))
        plainLines.append(line).append("\r\n");
    // EXPECT_TRUE on the comparison keeps a failure from printing both logs in full.
    EXPECT_TRUE(without == plainLines);
}

// Status records must parse with the engine's ReadBoardLine and carry the configured weather.
TEST(StatusRecords, ReadAsTheBoardWritesThem) {
    Options o;
    o.events = 4000;
    o.seed = 8;
    o.statusMinutes = 10;
    // The pressure and temperature checks below are centred on 980 and 25.
    o.weather = {980, 5, -0.002, 25, 3};
    const std::string log = GenerateLog(o);
    const std::vector<std::string_view> views = SplitLines(log);
    // Owning copies of the lines, passed to ReadBoardLine below.
    const std::vector<std::string> lines(views.begin(), views.end());
    int status = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].substr(0, 3) != "ST ")
            continue;
        status += 1;
        BoardReading st;
        // A parse failure stops this test and prints the line.
        ASSERT_EQ(ReadBoardLine(lines[i], st), BoardLine::Reading) << lines[i];
        // The board's ST record has exactly 13 blanks.
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ' '), 13) << lines[i];
        // With statusMinutes set to 10, each record falls on a whole 600-second boundary.
        EXPECT_EQ(st.unixSeconds % 600, 0) << lines[i];
        // The tolerance is the weather's 5 plus a further 8 mbar.
        EXPECT_NEAR(st.pressureMbar, 980, 5 + 8) << lines[i];
        EXPECT_NEAR(st.temperatureC, 25, 3.05) << lines[i];
        // Each ST must be followed by a line, which must be its DS scaler reading.
        ASSERT_LT(i + 1, lines.size());
        BoardReading ds;
        ASSERT_EQ(ReadBoardLine(lines[i + 1], ds), BoardLine::Reading) << lines[i + 1];
        // The ST reading is followed directly by the scaler reading, not by some other line.
        EXPECT_EQ(ds.kind, BoardReadingKind::Scalers);
    }
    EXPECT_GE(status, 2);  // about 22 minutes at 3 Hz
}

// The board's words around its scalers and barometer, as real logs show them: the
// mode switch from resetting to running counts, calibration counts with the
// barometer's answers, and help text; the data lines stay those of the seed.
TEST(StatusRecords, ScalerModeCalibrationAndHelpAsTheBoardWritesThem) {
    // The plain run also has status records every 5 minutes, so the two logs differ only by the
    // three quirks under test.
    Options plain;
    plain.events = 9000;
    plain.rateHz = 2;
    plain.seed = 12;
    plain.statusMinutes = 5;
    Options o = plain;
    o.quirks =
        loggen::kQuirkRunningScalers | loggen::kQuirkBaroCalibration | loggen::kQuirkHelpText;
    const std::string log = GenerateLog(o);
    const std::vector<std::string_view> lines = SplitLines(log);
    // Returns the index of the first line equal to text, or lines.size() when there is none. The
    // ASSERT_LT checks below therefore double as presence checks.
    auto at = [&](std::string_view text) {
        return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), text) -
                                        lines.begin());
    };
    // The resetting mode command must come before the running one.
    const std::size_t resetting = at("ST 3 5");
    const std::size_t running = at("ST 2 5");
    ASSERT_LT(resetting, running);
    // With resetting below running, this also keeps resetting + 1 in range.
    ASSERT_LT(running + 1, lines.size());
    // Each mode command is followed by the board's confirmation text.
    EXPECT_EQ(lines[resetting + 1], "ST Enabled, scalar data plus reset counters");
    EXPECT_EQ(lines[running + 1], "ST Enabled, with scalar data.");
    // The calibration command, followed by two lines of the barometer's answer.
    const std::size_t calibration = at("BA 1420");
    ASSERT_LT(calibration + 2, lines.size());
    EXPECT_EQ(lines[calibration + 1], " Adjust this count 1420 to calibrate sensor in mBar.");
    double mbar = 0;
    char tail[40] = {};
    // sscanf returns 2 only if both the reading and the text inside the parentheses matched.
    // %39[^)] fits tail's 40 bytes including the terminator.
    ASSERT_EQ(std::sscanf(std::string(lines[calibration + 2]).c_str(),
                          " mBar now reads  = %lf  (use cmd %39[^)])", &mbar, tail),
              2)
        << lines[calibration + 2];
    EXPECT_STREQ(tail, "'SA' when done");
    // The barometer reading must lie within 30 mbar of 1013.
    EXPECT_NEAR(mbar, 1013, 30);
    // Present if the help line appears anywhere, since at returns lines.size() when it is missing.
    EXPECT_LT(at("DS     - Display Scalar, channel(S0-S3), trigger(S4), time(S5)."), lines.size());

    // Each DS count of channel 1 adds up after the switch and starts afresh before.
    std::vector<std::uint32_t> before;
    // Channel 1 DS counts after the switch to running mode.
    std::vector<std::uint32_t> after;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        BoardReading r;
        // Readings before the running command are reset-mode counts, and those after it are
        // running counts.
        if (lines[i].substr(0, 3) == "DS " && ReadBoardLine(lines[i], r) == BoardLine::Reading)
            (i < running ? before : after).push_back(r.counts[0]);
    }
    // Exactly two status times fall before the switch.
    ASSERT_EQ(before.size(), 2u);
    ASSERT_GE(after.size(), 10u);
    // Running counts only accumulate, so they never go down.
    EXPECT_TRUE(std::is_sorted(after.begin(), after.end()));
    // The last accumulated count must exceed eight times the last per-interval count.
    EXPECT_GT(after.back(), 8 * before.back());

    // Data lines of both runs are joined with LF, so the quirks' extra text cannot mask a changed
    // event.
    std::string dataLines;
    std::string plainDataLines;
    // The plain IsDataLine check is enough here because none of these quirks glues text onto data
    // lines.
    for (std::string_view line : lines)
        dataLines += IsDataLine(line) ? std::string(line) + "\n" : "";
    const std::string plainLog = GenerateLog(plain);
    for (std::string_view line : SplitLines(plainLog))
        plainDataLines += IsDataLine(line) ? std::string(line) + "\n" : "";
    EXPECT_TRUE(dataLines == plainDataLines);
}

// A long run has more splices and missed seconds, and faults on top do not hide them.
TEST(Quirks, LongFaultyRunStillShowsThemAndIsReproducible) {
    // 60000 lines with faults and every quirk in kAllQuirks.
    Options o;
    o.byLines = true;
    o.lines = 60000;
    o.seed = 8;
    o.faults = true;
    o.eol = "\n";
    o.quirks = loggen::kAllQuirks;
    const std::string log = GenerateLog(o);
    const std::set<std::string> found = Features(log);
    // Only the six data-line features are required here. The list does not claim the header-based
    // features.
    for (const char* f : {"key glued to data line", "prompt glued to data line",
                          "GPS unlocked stretch", "new 1PPS count with old time",
                          "date turned before time", "event 1 s or more after its 1PPS count"})
        EXPECT_TRUE(found.count(f)) << f;
    // A second run with the same options must give identical bytes.
    EXPECT_EQ(GenerateLog(o), log);
}

// The date turns early exactly once per midnight, on the last event before it: the lines
// that follow read 00:00 on the new date.
TEST(Quirks, DateTurnsOnTheLastEventBeforeMidnightOnly) {
    // 400 events with seed 21 and only the date-rollover quirk.
    Options o;
    o.events = 400;
    o.seed = 21;
    o.quirks = loggen::kQuirkDateRollover;
    const std::string log = GenerateLog(o);
    const std::vector<DataLine> lines = DataLines(log);
    int early = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view l = lines[i].text;
        // An early turn is a line still at 23:59 whose date differs from the line before.
        if (Second(l).substr(0, 4) == "2359" && Date(l) != Date(lines[i - 1].text)) {
            ++early;
            // Lines after it in the same second keep the new date.
            for (std::size_t j = i + 1; j < lines.size() && Second(lines[j].text) != Second(l); ++j)
                EXPECT_EQ(Date(lines[j].text), Date(l)) << "the early date must not turn back";
            // The first opening line in a later second must read 00:00 and the same new date.
            for (std::size_t j = i + 1; j < lines.size(); ++j) {
                if (OpensEvent(lines[j].text) && Second(lines[j].text) != Second(l)) {
                    EXPECT_EQ(Second(lines[j].text).substr(0, 4), "0000");
                    EXPECT_EQ(Date(lines[j].text), Date(l));
                    break;
                }
            }
        }
    }
    // Exactly one early turn in the whole log.
    EXPECT_EQ(early, 1);
}

// The gate is given in 10 ns ticks, low byte in C2 and high byte in C3. For example 640 ns is 64
// ticks, which gives C2=40 and C3=00.
TEST(Quirks, GateOnlyInDcReplyGivesTheGateInTenNanosecondTicks) {
    Options o;
    o.events = 50;
    o.gateNs = 640;
    o.quirks = loggen::kQuirkDcReply;
    const std::string log = GenerateLog(o);
    // The DC command's echo on its own line, then the register reply.
    EXPECT_NE(log.find("\r\nDC\r\nDC C0=3F C1=71 C2=40 C3=00\r\n"), std::string::npos);
    o.gateNs = 12000;  // 1200 ticks = 0x04B0
    EXPECT_NE(GenerateLog(o).find("DC C0=3F C1=71 C2=B0 C3=04\r\n"), std::string::npos);
    o.gateNs = 645;  // to the nearest tick
    // 645 ns is 64.5 ticks, which rounds up to 65 = 0x41.
    EXPECT_NE(GenerateLog(o).find("DC C0=3F C1=71 C2=41 C3=00\r\n"), std::string::npos);
}

// A settings change mid-run writes the two gate registers, then reads them back.
TEST(Quirks, GateChangeMidRunWritesTheRegisters) {
    // With faults on, seed 11 includes a mid-run settings change, as NoGateLine below also relies
    // on.
    Options o;
    o.events = 3000;
    o.seed = 11;
    o.faults = true;
    o.quirks = loggen::kQuirkDcReply;
    const std::string log = GenerateLog(o);
    // The low byte sits right after "\r\nWC 02 ", that is 8 characters past write.
    const std::size_t write = log.find("\r\nWC 02 ");
    ASSERT_NE(write, std::string::npos);
    const std::string low = log.substr(write + 8, 2);
    // The high byte comes after the low byte's 2 digits and the second write's 8-character prefix,
    // so at write + 18.
    const std::string high = log.substr(write + 10 + 2 + 6, 2);
    EXPECT_EQ(log.substr(write + 10, 8), "\r\nWC 03 ");
    // A DC reply after the writes must show the same two bytes.
    EXPECT_NE(log.find("DC\r\nDC C0=3F C1=71 C2=" + low + " C3=" + high, write), std::string::npos);
}

// noGateLine must remove only the "Gate Width" rows and leave every other byte in place.
TEST(NoGateLine, LeavesOutOnlyTheGateRows) {
    Options o;
    o.events = 3000;
    o.seed = 11;
    o.faults = true;  // two settings blocks
    std::string expected;
    int dropped = 0;
    const std::string full = GenerateLog(o);
    // Walks the CR LF lines of the default output, keeping each terminator so the kept lines
    // rebuild the log exactly.
    for (std::size_t start = 0; start < full.size();) {
        const std::size_t end = full.find("\r\n", start) + 2;
        const std::string_view line(full.data() + start, end - start);
        // Lines holding "Gate Width" are counted and left out.
        if (line.find("Gate Width") == std::string_view::npos)
            expected += line;
        else
            ++dropped;
        start = end;
    }
    o.noGateLine = true;
    // One row is dropped per settings block.
    EXPECT_EQ(dropped, 2);
    EXPECT_EQ(GenerateLog(o), expected);
}

// An older board's 41666661 Hz counter clock.
TEST(ClockHz, OlderBoardsOneSecondStepsAndDgRow) {
    Options o;
    o.events = 300;
    o.clockHz = 41666661;
    const std::string log = GenerateLog(o);
    EXPECT_NE(log.find("\r\n  CPLD freq: 41666661 Hz\r\n"), std::string::npos);
    // The clock is also shown in MHz, rounded to two decimals.
    EXPECT_NE(log.find("Counter clock  : 41.67 MHz"), std::string::npos);
    const std::vector<DataLine> lines = DataLines(log);
    int steps = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view a = lines[i - 1].text, b = lines[i].text;
        // Every line lies less than one clock second after its 1PPS count.
        EXPECT_LT((Hex(b.substr(0, 8)) - Hex(Pps(b))) & 0xFFFFFFFFu, 41666661u);
        // The HHMMSS strings are subtracted as integers, so only steps inside one minute give 1.
        // For example 120059 to 120100 gives 41, and those steps are not counted.
        const int ds = std::stoi(std::string(Second(b))) - std::stoi(std::string(Second(a)));
        if (Pps(a) != Pps(b) && ds == 1) {
            ++steps;
            // Where the time string moves one second, the 1PPS count moves by exactly one clock
            // second.
            EXPECT_EQ((Hex(Pps(b)) - Hex(Pps(a))) & 0xFFFFFFFFu, 41666661u);
        }
    }
    // More than 20 such steps in 300 events.
    EXPECT_GT(steps, 20);
}

// ---------------------------------------------------------------------------------------
// Quirks whose lines must read as real boards write them, field by field as the engine's
// column table names the fields.

namespace col = dataline;

// A short alias over the engine's column table lookup.
std::string_view Field(std::string_view line, LineField f) {
    return FieldText(line, f);
}

// The events of a log: the data lines of each, the first opening it.
std::vector<std::vector<std::string_view>> Events(std::string_view log) {
    // An opening line starts a new event. Lines before any opening line form a first event of
    // their own, so each later line joins the event before it.
    std::vector<std::vector<std::string_view>> events;
    for (const DataLine& l : DataLines(log)) {
        if (OpensEvent(l.text) || events.empty())
            events.emplace_back();
        events.back().push_back(l.text);
    }
    return events;
}

// Rising-edge times of one channel (1..4) in an event, in TMC counts from its first line.
std::vector<std::int64_t> Rises(const std::vector<std::string_view>& event, int channel) {
    // Offsets are counted from the event's first line, so the values are relative to that line.
    std::vector<std::int64_t> rises;
    // Taken from the first line, which need not be an opening one for leading lines.
    const std::uint32_t first = Hex(Field(event[0], col::kClock));
    for (std::string_view line : event) {
        const std::string_view word = Field(line, col::RisingEdge(channel));
        // Only words whose first character has bit 2 set in kHexValueTable are taken as holding a
        // rising edge. All others are skipped.
        if ((detail::kHexValueTable[static_cast<unsigned char>(word[0])] & 2) == 0)
            continue;
        // This line's clock, counted from the first line and wrapped modulo 2^32.
        const std::int64_t offset = (Hex(Field(line, col::kClock)) - first) & 0xFFFFFFFFu;
        // TmcTime combines the edge word with the line's offset.
        rises.push_back(TmcTime(word, offset));
    }
    return rises;
}

// Every data line must carry the fixed fields of a receiver without a fix. ASSERT_FALSE rules out
// passing on an empty log.
void ExpectNeverLockedFields(const std::string& log) {
    const std::vector<DataLine> lines = DataLines(log);
    ASSERT_FALSE(lines.empty());
    for (const DataLine& d : lines) {
        const std::string_view l = d.text;
        EXPECT_EQ(Field(l, col::kPpsCount), "00000002") << l;
        EXPECT_EQ(Field(l, col::kGpsTime), "000000.000") << l;
        EXPECT_EQ(Field(l, col::kGpsDate), "000000") << l;
        EXPECT_EQ(FieldChar(l, col::kGpsStatus), 'V') << l;
        EXPECT_EQ(GpsSatellites(l), 0) << l;
        EXPECT_EQ(GpsTimingStatus(l), 8) << l;
        EXPECT_EQ(Field(l, col::kGpsDelay), "+0000") << l;
    }
}

// Turns HHMMSS into seconds since midnight; for example "235959" gives 86399.
int SecondOfDay(std::string_view line) {
    const std::string_view t = Field(line, col::kGpsTime);
    return std::stoi(std::string(t.substr(0, 2))) * 3600 +
           std::stoi(std::string(t.substr(2, 2))) * 60 + std::stoi(std::string(t.substr(4, 2)));
}

// The time string moves on to the next second while the 1PPS count stays, so the count
// lies a second or more before the line: against the last line read in time, the time
// string has gone one second further than the 1PPS counts.
void ExpectMissedPpsKeepsTheCount(const std::string& log) {
    // This check assumes the default 25 MHz counter.
    constexpr std::uint32_t kHz = 25'000'000;
    std::string_view reference;
    int missed = 0;
    for (const DataLine& d : DataLines(log)) {
        const std::string_view l = d.text;
        const std::uint32_t pps = Hex(Field(l, col::kPpsCount));
        // Unsigned subtraction gives the counts since the pulse, even across a wrap.
        const std::uint32_t sincePps = Hex(Field(l, col::kClock)) - pps;
        // Lines less than a second after their count become the reference for later ones.
        if (sincePps < kHz) {
            reference = l;
            continue;
        }
        ++missed;
        EXPECT_LT(sincePps, 2 * kHz) << l;  // one second missed, not more
        ASSERT_FALSE(reference.empty());
        // The 1PPS count must have moved by whole seconds since the reference.
        const std::uint32_t ppsSteps = pps - Hex(Field(reference, col::kPpsCount));
        EXPECT_EQ(ppsSteps % kHz, 0u);
        // Adding 86400 handles midnight. For example a reference at 86399 and a line at 1 gives (1
        // - 86399 + 86400) % 86400 = 2.
        const int seconds = (SecondOfDay(l) - SecondOfDay(reference) + 86400) % 86400;
        // The time string is one second further than the 1PPS steps show.
        EXPECT_EQ(seconds, static_cast<int>(ppsSteps / kHz) + 1) << reference << "\n" << l;
    }
    EXPECT_GE(missed, 1);
}

// An older board: its clock, gate register writes and echoes, no "Gate Width" row, its timing
// status values, and prompts glued to data lines.
void ExpectOldBoard(const std::string& log) {
    EXPECT_NE(log.find("\r\n  CPLD freq: 41666661 Hz\r\n"), std::string::npos);
    // 1200 x 10 ns, a byte in each register, each write echoed before its reply.
    EXPECT_NE(log.find("\r\nWC 02 B0\r\n@0002=00B0\r\nWC 03 04\r\n@0003=0004\r\n"),
              std::string::npos);
    EXPECT_EQ(log.find("Gate Width"), std::string::npos);
    const std::vector<DataLine> lines = DataLines(log);
    int prompted = 0, steps = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // True when the next data line continues the same event.
        const bool moreOfEvent = i + 1 < lines.size() && !OpensEvent(lines[i + 1].text);
        // Timing status is 2 on lines followed by more of their event, and 0 on an event's last
        // line, including the log's last line.
        EXPECT_EQ(GpsTimingStatus(lines[i].text), moreOfEvent ? 2 : 0) << lines[i].text;
        if (!lines[i].glued.empty()) {
            // The glued text may only be prompt characters.
            EXPECT_EQ(lines[i].glued.find_first_not_of('>'), std::string_view::npos);
            ++prompted;
        }
        if (i > 0 && Pps(lines[i].text) != Pps(lines[i - 1].text)) {
            ++steps;
            // 1PPS counts step by whole periods of the 41666661 Hz clock.
            EXPECT_EQ((Hex(Pps(lines[i].text)) - Hex(Pps(lines[i - 1].text))) % 41666661u, 0u);
        }
    }
    EXPECT_GE(prompted, 1);
    EXPECT_GE(steps, 20);
}

// Rising edges per channel over the whole log.
std::array<int, 4> RisesPerChannel(const std::string& log) {
    // Indexed by channel minus 1.
    std::array<int, 4> n{};
    for (const auto& event : Events(log)) {
        for (int c = 1; c <= 4; ++c)
            n[static_cast<std::size_t>(c - 1)] += static_cast<int>(Rises(event, c).size());
    }
    return n;
}

// The header says all four channels are enabled, yet exactly one channel never rises.
void ExpectOneDeadChannel(const std::string& log) {
    EXPECT_NE(log.find("Ch(s) Enabled  : 0 1 2 3"), std::string::npos);
    const std::array<int, 4> n = RisesPerChannel(log);
    EXPECT_EQ(std::count(n.begin(), n.end(), 0), 1);
}

// Per channel, the share of the events it fires in where it rises again 35..200 ns after
// its first edge.
std::array<double, 4> AfterPulseShares(const std::string& log, double nsPerCount) {
    // fired counts the events where a channel rises at all. with counts those where a later rise
    // falls 35 to 200 ns after its first one.
    std::array<int, 4> fired{}, with{};
    for (const auto& event : Events(log)) {
        for (int c = 1; c <= 4; ++c) {
            const std::vector<std::int64_t> r = Rises(event, c);
            bool found = false;
            for (std::size_t i = 1; i < r.size(); ++i) {
                // Rises are in counts, converted to ns with the given scale.
                const double ns = static_cast<double>(r[i] - r[0]) * nsPerCount;
                found = found || (ns >= 35.0 && ns <= 200.0);
            }
            fired[static_cast<std::size_t>(c - 1)] += r.empty() ? 0 : 1;
            with[static_cast<std::size_t>(c - 1)] += found ? 1 : 0;
        }
    }
    std::array<double, 4> shares{};
    for (std::size_t c = 0; c < 4; ++c)
        shares[c] = static_cast<double>(with[c]) / static_cast<double>(std::max(fired[c], 1));
    return shares;
}

// As on a real board: two channels after-pulse in a third of their events, the others
// hardly ever.
void ExpectAfterPulses(const std::string& log) {
    // 1.25 ns a count is the 25 MHz clock's 40 ns split 32 ways, as TruthFile computes it.
    const std::array<double, 4> shares = AfterPulseShares(log, 1.25);
    int pulsing = 0;
    for (double share : shares) {
        // Shares above 0.25 count as pulsing and must stay below 0.45. All other shares must stay
        // below 0.1.
        if (share > 0.25) {
            EXPECT_LT(share, 0.45);
            ++pulsing;
        } else {
            EXPECT_LT(share, 0.1);
        }
    }
    // On failure all four shares are printed.
    EXPECT_EQ(pulsing, 2) << shares[0] << " " << shares[1] << " " << shares[2] << " " << shares[3];
}

// The coincidence register write must appear as its own line between two data lines, so it lands
// mid-run.
void ExpectCoincidenceWrittenMidRun(const std::string& log) {
    const std::vector<std::string_view> lines = SplitLines(log);
    const auto at = std::find(lines.begin(), lines.end(), "WC 0 2F");
    ASSERT_NE(at, lines.end());
    EXPECT_TRUE(IsDataLine(*(at - 1)));
    EXPECT_TRUE(IsDataLine(*(at + 1)));
}

// True times of the events as the truth file gives them, by line number.
std::map<std::uint64_t, double> Truth(const Options& options, std::string* log) {
    // The truth file is a temporary file handed to the generator. It closes when this function
    // returns.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    Options o = options;
    o.truth = file.get();
    *log = GenerateLog(o);
    std::rewind(file.get());
    std::map<std::uint64_t, double> truth;
    unsigned long long line = 0;
    double ns = 0;
    // Reads line-number and time pairs until a pair fails to convert. Keying by line number keeps
    // them in log order, and a repeated number keeps the last time.
    while (std::fscanf(file.get(), "%llu %lf", &line, &ns) == 2)
        truth[line] = ns;
    return truth;
}

// The true times of the events in order, in ns from the first event.
std::vector<double> TruthTimes(const Options& options) {
    std::string log;
    std::vector<double> times;
    // The map's order is line order, so the times come out in event order.
    for (const auto& [line, ns] : Truth(options, &log))
        times.push_back(ns);
    return times;
}

// As on a real board: the rate rises about 13 times for about a third of the run's time,
// so that most events fall in the step.
void ExpectRateStep(const Options& options) {
    // More than 1000 events are needed so the percentiles below have enough windows.
    const std::vector<double> t = TruthTimes(options);
    ASSERT_GT(t.size(), 1000u);
    // Mean gaps over windows of 20 events.
    std::vector<double> gaps;
    // Each gap is the mean spacing over 20 consecutive events.
    for (std::size_t i = 20; i < t.size(); i += 20)
        gaps.push_back((t[i] - t[i - 20]) / 20);
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    // Most events fall in the fast step, so the median window is a fast one, and the 95th
    // percentile stands for the slow rate.
    const double fast = sorted[sorted.size() / 2];
    const double slow = sorted[sorted.size() * 19 / 20];
    // The slow to fast ratio must be 13 plus or minus 4.
    EXPECT_NEAR(slow / fast, 13.0, 4.0);
    double fastTime = 0;
    double allTime = 0;
    for (double g : gaps) {
        // A window counts as fast when its gap is below a fifth of the slow gap.
        fastTime += g * 5 < slow ? g : 0;
        allTime += g;
    }
    // Fast windows must cover between 20% and 50% of the run's time.
    EXPECT_GT(fastTime / allTime, 0.2);
    EXPECT_LT(fastTime / allTime, 0.5);
}

// As the real board: the converter's register writes follow the control registers', each
// behind its prompt, replied alike.
void ExpectConverterWrites(const std::string& log) {
    // Every register write follows a '>' prompt and is answered with @address=value, the
    // converter's WT write coming after the two WC writes.
    EXPECT_NE(log.find("\r\n>WC 02 B0\r\n@0002=00B0\r\n>WC 03 04\r\n@0003=0004\r\n>WT 02 32\r\n"
                       "@0002=0032\r\n"),
              std::string::npos);
}

// Three events whose first line holds a 1PPS count newer than its trigger count, by less
// than a second's count, beside the time string of the second before that pulse.
void ExpectPpsAhead(const std::string& log) {
    // Assumes the default 25 MHz counter.
    constexpr std::uint32_t kHz = 25'000'000;
    const std::vector<DataLine> lines = DataLines(log);
    int ahead = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view l = lines[i].text;
        // Positive and small when the 1PPS count is newer than the trigger count. An ordinary line
        // wraps to a huge value instead. For example pps 100 with clock 150 gives 2^32 - 50.
        const std::uint32_t above = Hex(Pps(l)) - Hex(l.substr(0, 8));
        // Only opening lines less than one second behind their 1PPS count are counted.
        if (!OpensEvent(l) || above == 0 || above >= kHz)
            continue;
        ++ahead;
        // The event before, in the same second, counted from the pulse before this one.
        const std::string_view before = lines[i - 1].text;
        EXPECT_EQ(Second(before), Second(l)) << l;
        // The 1PPS count moved exactly one second from the previous line's.
        EXPECT_EQ(Hex(Pps(l)) - Hex(Pps(before)), kHz) << before << "\n" << l;
    }
    // Exactly three such events per log.
    EXPECT_EQ(ahead, 3);
}

// No fix at first (status V, date 000000), then a fix to the end; the receiver's 1PPS
// counts step by whole seconds on each side, and jump by a fraction of one at the lock.
void ExpectLateLock(const std::string& log) {
    // Assumes the default 25 MHz counter.
    constexpr std::uint32_t kHz = 25'000'000;
    const std::vector<DataLine> lines = DataLines(log);
    std::size_t lock = 0;
    // The leading unlocked lines must all carry the zero date.
    while (lock < lines.size() && Status(lines[lock].text) == 'V') {
        EXPECT_EQ(Date(lines[lock].text), "000000");
        ++lock;
    }
    // The lock must come between a fifth and three fifths of the way through the data lines.
    ASSERT_GT(lock, lines.size() / 5);
    ASSERT_LT(lock, lines.size() * 3 / 5);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(Status(lines[i].text), i < lock ? 'V' : 'A') << lines[i].text;
        const std::uint32_t step = Hex(Pps(lines[i].text)) - Hex(Pps(lines[i - 1].text));
        // Only at the lock does the 1PPS step leave a fraction of a second. Every other step is
        // whole seconds.
        if (i == lock)
            EXPECT_NE(step % kHz, 0u) << "no jump at the lock";
        else
            EXPECT_EQ(step % kHz, 0u) << lines[i].text;
    }
}

// A quirk set paired with the check its log must pass.
struct ShapeCase {
    const char* name;
    unsigned quirks;
    std::function<void(const std::string&)> check;
};

// The converter write check runs with the old board quirk too, since the expected text includes
// its gate register writes.
const ShapeCase kShapeCases[] = {
    {"GpsNeverLocked", loggen::kQuirkGpsNeverLocked, ExpectNeverLockedFields},
    {"MissedPps", loggen::kQuirkMissedPps, ExpectMissedPpsKeepsTheCount},
    {"OldBoard", loggen::kQuirkOldBoard, ExpectOldBoard},
    {"DeadChannel", loggen::kQuirkDeadChannel, ExpectOneDeadChannel},
    {"AfterPulses", loggen::kQuirkAfterPulses, ExpectAfterPulses},
    {"CoincidenceWrite", loggen::kQuirkCoincidenceWrite, ExpectCoincidenceWrittenMidRun},
    {"TdcWrites", loggen::kQuirkOldBoard | loggen::kQuirkTdcWrites, ExpectConverterWrites},
    {"PpsAhead", loggen::kQuirkPpsAhead, ExpectPpsAhead},
    {"LateLock", loggen::kQuirkLateLock, ExpectLateLock},
};

class QuirkShape : public testing::TestWithParam<std::tuple<ShapeCase, std::uint64_t>> {};

// 1500 events per run, then the case's check is applied to the log.
TEST_P(QuirkShape, LinesReadAsARealBoardWritesThem) {
    Options o;
    o.events = 1500;
    o.seed = std::get<1>(GetParam());
    o.quirks = std::get<0>(GetParam()).quirks;
    std::get<0>(GetParam()).check(GenerateLog(o));
}

INSTANTIATE_TEST_SUITE_P(EachQuirk, QuirkShape,
                         testing::Combine(testing::ValuesIn(kShapeCases),
                                          testing::Values(3u, 21u, 1000u)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "Seed" +
                                    std::to_string(std::get<1>(info.param));
                         });

// With the quirk the rate must step up. Without it, the mean gap must be within 10% of 1e9 /
// rateHz ns.
TEST(QuirkShape, RateStepRaisesTheRateAboutThirteenTimes) {
    Options o;
    o.events = 3000;
    o.seed = 5;
    o.quirks = loggen::kQuirkRateStep;
    ExpectRateStep(o);
    o.quirks = 0;
    const std::vector<double> t = TruthTimes(o);
    // Times are in ns from the first event, so the last time over the count approximates the mean
    // gap.
    EXPECT_NEAR(t.back() / static_cast<double>(t.size()), 1e9 / o.rateHz, 0.1e9 / o.rateHz);
}

// Without the quirk, after-pulses are rare: the shares above come from the quirk.
// As a real capture's start: about 7 events a minute, then the usual rate; its first
// line is left from before the counter jumped, a count no whole number of seconds from
// the next event's.
TEST(QuirkShape, LowRateStartHasEventsSecondsApart) {
    // Default seed with 1500 events; the truth times measure the rates and the log gives the 1PPS
    // counts.
    Options o;
    o.events = 1500;
    o.quirks = loggen::kQuirkLowRateStart;
    std::string log;
    std::vector<double> t;
    for (const auto& [line, ns] : Truth(o, &log))
        t.push_back(ns);
    ASSERT_EQ(t.size(), 1500u);
    // The first 100 events must average within 2.5 s of 60/7 s apart.
    EXPECT_NEAR((t[100] - t[0]) / 100 * 1e-9, 60.0 / 7, 2.5);
    // From event 300 onward the spacing averages 1/3 s, within 0.05 s.
    EXPECT_NEAR((t[1499] - t[300]) / 1199 * 1e-9, 1.0 / 3, 0.05);
    const std::vector<DataLine> lines = DataLines(log);
    // Scans from index 1 to the next opening line, taking the first data line as the first
    // event's.
    std::size_t second = 1;
    while (!OpensEvent(lines[second].text))
        ++second;
    std::size_t third = second + 1;
    while (!OpensEvent(lines[third].text))
        ++third;
    // The first event's 1PPS count is no whole number of seconds from the second's, while the
    // second and third differ by whole seconds.
    EXPECT_NE((Hex(Pps(lines[second].text)) - Hex(Pps(lines[0].text))) % 25'000'000u, 0u);
    EXPECT_EQ((Hex(Pps(lines[third].text)) - Hex(Pps(lines[second].text))) % 25'000'000u, 0u);
}

// Default options give shares below 0.1 on every channel.
TEST(QuirkShape, AfterPulsesAreRareWithoutTheQuirk) {
    Options o;
    o.events = 1500;
    for (double share : AfterPulseShares(GenerateLog(o), 1.25))
        EXPECT_LT(share, 0.1);
}

// ---------------------------------------------------------------------------------------
// The truth file: one line per event, its first line's number and its true time, which
// the log's counts and edge times give back exactly.

struct TruthCase {
    // set adjusts Options after the events count is fixed at 1200.
    const char* name;
    std::function<void(Options&)> set;
};

// Each case changes options that shift times or line layout, so the truth file is checked against
// each.
const TruthCase kTruthCases[] = {
    {"Default", [](Options&) {}},
    {"Seed7LfDecays", [](Options& o) { o.seed = 7, o.eol = "\n", o.decayFraction = 0.5; }},
    {"EchoCrCrLfAndSplice",
     [](Options& o) { o.quirks = loggen::kQuirkEchoCrCrLf | loggen::kQuirkSplice; }},
    {"MissedPpsAndGlitch",
     [](Options& o) { o.quirks = loggen::kQuirkMissedPps | loggen::kQuirkPpsGlitch; }},
    {"OldBoard", [](Options& o) { o.quirks = loggen::kQuirkOldBoard; }},
    {"DetectorFaults",
     [](Options& o) {
         o.quirks = loggen::kQuirkDeadChannel | loggen::kQuirkAfterPulses | loggen::kQuirkRateStep |
                    loggen::kQuirkCoincidenceWrite;
     }},
    {"TimedCrossings",
     [](Options& o) {
         // Channel offsets, spacing, upward fraction and jitter shift the edge times the truth
         // must match.
         o.channelOffsetsNs = {0, -7.9, -8.3, 40};
         o.spacingCm = 200;
         o.upFraction = 0.3;
         o.timeJitterNs = 3;
     }},
};

class TruthFile : public testing::TestWithParam<TruthCase> {};

// Rebuilds each event's fine time from its opening line's clock and earliest edge, then compares
// it with the truth.
TEST_P(TruthFile, GivesEachEventsLineAndTrueTime) {
    Options o;
    o.events = 1200;
    GetParam().set(o);
    std::string log;
    const std::map<std::uint64_t, double> truth = Truth(o, &log);
    // One truth entry per event.
    ASSERT_EQ(truth.size(), o.events);
    // One clock period split 32 ways: 1.25 ns at 25 MHz, or about 0.75 ns for the 41666661 Hz old
    // board.
    const double nsPerCount =
        1e9 / ((o.quirks & loggen::kQuirkOldBoard) != 0 ? 41666661.0 : 25e6) / 32;
    const std::vector<std::string_view> lines = SplitLines(log);
    std::uint64_t unwrapped = 0;
    std::uint32_t lastClock = 0;
    std::int64_t first = -1;
    for (const auto& [number, ns] : truth) {
        // Truth line numbers start at 1.
        ASSERT_LE(number, lines.size());
        std::string_view line = lines[number - 1];
        // Removes glued prompt or key characters, which are not hex digits. The min clamp keeps
        // npos from overrunning.
        line.remove_prefix(std::min(line.find_first_not_of(">SV"), line.size()));
        ASSERT_TRUE(IsDataLine(line) && OpensEvent(line)) << number << ": " << line;
        const std::uint32_t clock = Hex(Field(line, col::kClock));
        // Unwraps the 32-bit clock by adding each modular step. Starting from 0, the first line
        // adds its whole clock.
        unwrapped += (clock - lastClock) & 0xFFFFFFFFu;
        lastClock = clock;
        // The earliest rise across all four channels, relative to this line's own clock.
        std::int64_t earliest = INT64_MAX;
        for (int c = 1; c <= 4; ++c) {
            const std::vector<std::int64_t> r = Rises({line}, c);
            if (!r.empty())
                earliest = std::min(earliest, r[0]);
        }
        // The coarse count is scaled to fine counts, then the earliest edge is added.
        const std::int64_t fine = static_cast<std::int64_t>(unwrapped * 32) + earliest;
        if (first < 0)
            first = fine;
        // Times are relative to the first event and must agree within 0.01 ns.
        EXPECT_NEAR(ns, static_cast<double>(fine - first) * nsPerCount, 0.01) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TruthFile, testing::ValuesIn(kTruthCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

struct ListCase {
    // quirks is std::nullopt when parsing must fail, and unknown is then the name ParseQuirks must
    // report.
    const char* name;
    const char* list;
    std::optional<unsigned> quirks;
    const char* unknown;
};

// Names are case-sensitive, an empty name fails with an empty report, and "all" can be combined
// with names outside it.
const ListCase kLists[] = {
    {"One", "pps-glitch", loggen::kQuirkPpsGlitch, ""},
    {"Two", "gps-unlocked,missed-pps", loggen::kQuirkGpsUnlocked | loggen::kQuirkMissedPps, ""},
    {"AllByName", "all", loggen::kAllQuirks, ""},
    {"AllPlusNeverLocked", "all,gps-never-locked",
     loggen::kAllQuirks | loggen::kQuirkGpsNeverLocked, ""},
    {"Unknown", "splice,bogus", std::nullopt, "bogus"},
    {"EmptyName", "splice,,firmware", std::nullopt, ""},
    {"Empty", "", std::nullopt, ""},
    {"CaseCounts", "Splice", std::nullopt, "Splice"},
};

class QuirkList : public testing::TestWithParam<ListCase> {};

TEST_P(QuirkList, Parses) {
    // The sentinel value shows whether ParseQuirks wrote the unknown name.
    std::string unknown = "untouched";
    EXPECT_EQ(loggen::ParseQuirks(GetParam().list, &unknown), GetParam().quirks);
    // The reported name is checked only for lists that must fail.
    if (!GetParam().quirks) {
        EXPECT_EQ(unknown, GetParam().unknown);
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, QuirkList, testing::ValuesIn(kLists),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuirkList, EveryListedNameParses) {
    // A ", "-separated list of every quirk name.
    const std::string names = loggen::QuirkNames();
    unsigned all = 0;
    for (std::size_t start = 0; start < names.size();) {
        // Runs to the next ", " or to the end. start = end + 2 then skips the separator, and past
        // the end it stops the loop.
        const std::size_t end = std::min(names.find(", ", start), names.size());
        const auto bit = loggen::ParseQuirks(names.substr(start, end - start));
        ASSERT_TRUE(bit) << names.substr(start, end - start);
        // No two names share a bit.
        EXPECT_EQ(all & *bit, 0u);
        all |= *bit;
        start = end + 2;
    }
    // The listed names must cover every quirk flag, including those outside kAllQuirks.
    EXPECT_EQ(all, loggen::kAllQuirks | loggen::kQuirkGpsNeverLocked | loggen::kQuirkOldBoard |
                       loggen::kQuirkDeadChannel | loggen::kQuirkRateStep |
                       loggen::kQuirkAfterPulses | loggen::kQuirkCoincidenceWrite |
                       loggen::kQuirkGpsNoFix | loggen::kQuirkRunningScalers |
                       loggen::kQuirkBaroCalibration | loggen::kQuirkHelpText |
                       loggen::kQuirkTdcWrites | loggen::kQuirkPpsAhead | loggen::kQuirkLateLock |
                       loggen::kQuirkLowRateStart | loggen::kQuirkUtf16);
}

// A text editor's "Unicode" save of the same log: FF FE, then each byte and a zero.
TEST(Quirks, Utf16IsThePlainLogSavedAsUtf16) {
    loggen::Options o;
    o.events = 300;
    // The dead channel quirk is on in both runs, so the wide log must match a quirky plain log as
    // well.
    o.quirks = loggen::kQuirkDeadChannel;
    const std::string plain = GenerateLog(o);
    o.quirks |= loggen::kQuirkUtf16;
    const std::string wide = GenerateLog(o);
    // Two bytes of byte-order mark, then two bytes per plain byte.
    ASSERT_EQ(wide.size(), 2 + 2 * plain.size());
    EXPECT_EQ(wide.substr(0, 2), "\xFF\xFE");
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Each plain byte comes first, followed by a zero byte.
        ASSERT_EQ(wide[2 + 2 * i], plain[i]) << i;
        ASSERT_EQ(wide[3 + 2 * i], '\0') << i;
    }
    // kAllQuirks excludes the UTF-16 flag, so "all" never changes the encoding.
    EXPECT_EQ(loggen::kAllQuirks & loggen::kQuirkUtf16, 0u);
}

}  // namespace
}  // namespace velk::test
