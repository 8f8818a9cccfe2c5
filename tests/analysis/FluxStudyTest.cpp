// The board's records as a pass keeps them, and the flux study made of them: by hand
// on a small log, and on generated runs of known pressure coefficient and singles.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/FluxStudy.h"
#include "analysis/RunSummaries.h"
#include "analysis/ScalerSeries.h"
#include "batch/BatchRun.h"
#include "batch/CollectingWriters.h"
#include "batch/FluxFindings.h"
#include "engine/BoardRecord.h"
#include "engine/RecordReader.h"
#include "support/BoardLog.h"
#include "tools/GeneratedLog.h"

namespace velk {
namespace {

struct Pass {
    RunSummaries summaries{200, 10000};
    AnalysisState state;
};

// Passes over `log` as velk-batch does, the summaries gathered.
void RunPass(const std::string& log, Pass& pass, const BatchOptions& options = {}) {
    RecordReader reader;
    reader.openBytes(log);
    pass.state.Input = &reader;
    pass.state.Corrections = options.corrections;
    CollectingWriters writers(&pass.summaries);
    BatchRun run(pass.state, writers);
    ASSERT_TRUE(run.begin(options));
    ASSERT_EQ(run.runToEnd(), BatchStatus::Finished) << run.error();
}

// A status line at 12:00:SS on 15 March 2022, the day test::BoardLog's events are on.
std::string StatusAt(int second, int pressure) {
    char line[96];
    std::snprintf(line, sizeof line,
                  "ST %04d +224 +041 3353 1200%02d 150322 A 07 868D772C 112 6165 00F2EE00 000A713F",
                  pressure, second);
    return line;
}

TEST(BoardRecords, KeepTheSeriesWithEachScalerLineOnItsStatusLine) {
    test::BoardLog log;
    log.line("  Gate Width     : 640");
    log.line("ST 3 5");
    log.events(0, 3);
    const std::int64_t firstStatus = log.line(StatusAt(3, 1011));
    log.line("DS 000018A1 0000167D 00001C32 00001AEA 00000038");
    log.events(3, 8);
    log.line(StatusAt(8, 1009));
    log.line("DS S0=00000001 S1=00000002 S2=00000003 S3=00000004 S4=00000005");
    log.line("BA 1010.5 mbar");
    log.events(8, 10);
    log.line("TH 21.0");
    Pass pass;
    RunPass(log.text(), pass);
    const RunSummaries& s = pass.summaries;

    // Every record line is still a header line, and none is a bad one.
    EXPECT_EQ(pass.state.Counters.HeaderLines, 8);
    EXPECT_EQ(pass.state.Quality.BadStatusLine.Count, 0);
    EXPECT_EQ(s.statusRecords(), 2);
    EXPECT_EQ(s.scalerRecords(), 2);
    EXPECT_EQ(s.replies(), 2);
    const std::vector<BoardRecordPoint>& r = s.boardRecords();
    ASSERT_EQ(r.size(), 4u);

    EXPECT_EQ(r[0].kind, BoardRecordPoint::Kind::Status);
    EXPECT_EQ(r[0].line, firstStatus);
    EXPECT_EQ(r[0].interval, -1);
    EXPECT_TRUE(r[0].hasScalers);
    EXPECT_EQ(r[0].triggers, 0x38u);
    EXPECT_EQ(r[0].counts[3], 0x1AEAu);

    EXPECT_EQ(r[1].interval, 5);
    EXPECT_EQ(r[1].time - r[0].time, 5);
    EXPECT_FLOAT_EQ(r[1].pressureMbar, 1009);
    EXPECT_EQ(r[1].triggers, 5u);
    EXPECT_EQ(r[1].counts[0], 1u);
    // An event is complete once the next one opens: those of seconds 2 to 6.
    EXPECT_EQ(r[1].dataLines.events(), 5);

    EXPECT_EQ(r[2].kind, BoardRecordPoint::Kind::Reply);
    EXPECT_FLOAT_EQ(r[2].pressureMbar, 1010.5f);
    EXPECT_EQ(r[3].kind, BoardRecordPoint::Kind::Reply);
    EXPECT_FLOAT_EQ(r[3].temperatureC, 21.0f);
    EXPECT_FALSE(r[3].hasPressure);

    // One interval per status record whose time is known, its rate from the scalers.
    FluxOptions byStatus;
    byStatus.intervalSeconds = 0;
    const FluxStudy study = StudyFlux(s, byStatus);
    EXPECT_EQ(study.records, 2);
    ASSERT_EQ(study.intervals.size(), 1u);
    EXPECT_TRUE(study.intervals[0].fromScalers);
    EXPECT_DOUBLE_EQ(study.intervals[0].rateHz, 1.0);
    EXPECT_DOUBLE_EQ(study.intervals[0].singlesHz[2], 0.6);
    EXPECT_DOUBLE_EQ(study.intervals[0].pressureMbar, 1009);
    // As the board wrote it, for the tables and the JSON: 22.4, not 22.399999618.
    EXPECT_DOUBLE_EQ(study.intervals[0].temperatureC, 22.4);
    EXPECT_FALSE(study.fit.made);

    // A 10-minute interval holds the whole run: the mean of every reading in it.
    const FluxStudy tenMinutes = StudyFlux(s);
    ASSERT_EQ(tenMinutes.intervals.size(), 1u);
    const FluxInterval& all = tenMinutes.intervals[0];
    EXPECT_TRUE(all.fromScalers);
    EXPECT_EQ(all.statusRecords, 2);
    EXPECT_NEAR(all.pressureMbar, (1011 + 1009 + 1010.5) / 3, 1e-9);
    EXPECT_NEAR(all.temperatureC, (22.4 + 22.4 + 21.0) / 3, 1e-6);
    EXPECT_EQ(static_cast<std::int64_t>(all.start) % 600, 0);
}

// Lines of a real board switched to running scalers, with its help text, a
// calibration of its barometer and a DS reply between them.
constexpr const char* kRunningScalerLines[] = {
    "ST 3 5",
    "ST Enabled, scalar data plus reset counters",
    "ST 2 5",
    "ST Enabled, with scalar data.",
    "ST 1011 +224 +041 3353 175146 170620 A 04 4B8C427F 112 6165 00F2EE00 000A713F",
    "DS 000018A1 0000167D 00001C32 00001AEA 00000038",
    "ST 1011 +225 +064 3353 175647 170620 A 04 0C12A3EE 112 6165 00191500 000A713F",
    "DS 00003168 00002CEC 00003818 00003554 0000006F",
    "DS     - Display Scalar, channel(S0-S3), trigger(S4), time(S5).",
    "BA 1420",
    " Adjust this count 1420 to calibrate sensor in mBar.",
    " mBar now reads  = 913.3  (use cmd 'SA' when done)",
    "BA 1520",
    "DS S0=00003168 S1=00002CEC S2=00003818 S3=00003554 S4=0000006F",
};

TEST(BoardRecords, RealRunningScalerLinesGiveTheirDifferences) {
    std::string log = "  Gate Width     : 640\r\n";
    for (const char* line : kRunningScalerLines)
        log += std::string(line) + "\r\n";
    Pass pass;
    RunPass(log, pass);
    EXPECT_EQ(pass.state.Quality.BadStatusLine.Count, 0);
    const RunSummaries& s = pass.summaries;
    EXPECT_EQ(s.scalerModeLines(), 4);
    EXPECT_EQ(s.statusRecords(), 2);
    EXPECT_EQ(s.scalerRecords(), 3);
    // Only the barometer's answer is a pressure; the typed counts are not.
    EXPECT_EQ(s.replies(), 1);
    const std::vector<BoardRecordPoint>& r = s.boardRecords();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_FLOAT_EQ(r[2].pressureMbar, 913.3f);

    // The second status record's counts over its 301 s are the differences.
    EXPECT_EQ(r[1].interval, 301);
    EXPECT_EQ(r[1].scalerMode, ScalerMode::Running);
    const ScalerSeries series(r);
    const ScalerDelta& d = series.delta(1);
    ASSERT_TRUE(d.known);
    EXPECT_EQ(d.triggers, 0x6F - 0x38);
    const std::array<std::int64_t, 4> singles{0x3168 - 0x18A1, 0x2CEC - 0x167D, 0x3818 - 0x1C32,
                                              0x3554 - 0x1AEA};
    EXPECT_EQ(d.counts, singles);
    EXPECT_EQ(series.runningRecords(), 2);
}

TEST(BoardRecords, KeepAYearOfStatusRecordsAndCountTheRest) {
    RunSummaries summaries(200, 10000);
    AnalysisState state;
    BoardReading status;
    status.kind = BoardReadingKind::Status;
    status.hasTime = true;
    const std::size_t yearOfRecords = 366 * 24 * 12;
    ASSERT_GE(RunSummaries::kMaxBoardRecords, yearOfRecords);
    const std::size_t offered = RunSummaries::kMaxBoardRecords + 3;
    for (std::size_t k = 0; k < offered; ++k) {
        status.unixSeconds = 1'600'000'000 + static_cast<std::int64_t>(k) * 300;
        summaries.addBoardRecord(state, status);
    }
    EXPECT_EQ(summaries.boardRecords().size(), RunSummaries::kMaxBoardRecords);
    EXPECT_EQ(summaries.boardRecordsNotKept(), 3);
    EXPECT_EQ(summaries.statusRecords(), static_cast<std::int64_t>(offered));
    EXPECT_EQ(summaries.boardRecords().back().interval, 300);
    // Compact enough that a year of records and of minutes stays well under 50 MB.
    const std::size_t yearOfMinutes = 366 * 24 * 60;
    EXPECT_LT(sizeof(BoardRecordPoint) * RunSummaries::kMaxBoardRecords +
                  sizeof(DataLineCounts) * yearOfMinutes,
              std::size_t{30} << 20);
}

constexpr double kCoefficient = -0.002;  // 1/mbar
constexpr double kSinglesHz[4] = {19, 21, 23, 24};

// Two days at 1 Hz, a status record every 5 minutes, the rate falling with pressure.
loggen::Options WeatherRun(std::uint64_t seed) {
    loggen::Options options;
    options.seed = seed;
    options.rateHz = 1;
    options.events = 2 * 86400;
    options.statusMinutes = 5;
    options.weather.pressureCoefficient = kCoefficient;
    for (std::size_t c = 0; c < 4; ++c)
        options.singlesHz[c] = kSinglesHz[c];
    return options;
}

TEST(FluxFit, RecoversThePressureCoefficientOverTwentySeeds) {
    constexpr int kSeeds = 20;
    double pullSum = 0;
    double pullSquares = 0;
    int beyondTwo = 0;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        Pass pass;
        RunPass(test::GenerateLog(WeatherRun(static_cast<std::uint64_t>(seed))), pass);
        const FluxStudy study = StudyFlux(pass.summaries);
        ASSERT_TRUE(study.fit.made) << "seed " << seed << ": " << study.fit.why;
        const BarometricFit& fit = study.fit;
        const double pull = (fit.coefficientPerMbar - kCoefficient) / fit.coefficientError;
        pullSum += pull;
        pullSquares += pull * pull;
        beyondTwo += std::fabs(pull) > 2 ? 1 : 0;
        // Poisson counts scatter about the straight line as their errors say.
        const double chi2PerNdf = fit.chi2 / static_cast<double>(fit.ndf);
        EXPECT_GT(chi2PerNdf, 0.7) << "seed " << seed;
        EXPECT_LT(chi2PerNdf, 1.3) << "seed " << seed;
        EXPECT_GE(fit.pressureSpanMbar, FluxOptions{}.minPressureSpanMbar);
        EXPECT_EQ(fit.errorScaled, chi2PerNdf > 1) << "seed " << seed;
        EXPECT_FALSE(fit.rateFollowedOtherCause) << "seed " << seed;
    }
    // The mean of the 20 pulls lies within 2 sigma of 0 (its sigma is 1/sqrt(20)),
    // and their spread is that of unit normal pulls.
    const double meanPull = pullSum / kSeeds;
    EXPECT_LT(std::fabs(meanPull), 2 / std::sqrt(double{kSeeds})) << meanPull;
    const double rmsPull = std::sqrt(pullSquares / kSeeds);
    EXPECT_GT(rmsPull, 0.6);
    EXPECT_LT(rmsPull, 1.5);
    EXPECT_LE(beyondTwo, 3);
}

// A rate that steps for a third of the run scatters far beyond the counts about any
// pressure line: the error grows with the scatter and the words say why.
TEST(FluxFit, RateMovedByAnotherCauseIsSaidAndItsErrorScaled) {
    loggen::Options o = WeatherRun(3);
    o.quirks = loggen::kQuirkRateStep;
    o.weather.pressureAmplitudeMbar = 20;
    Pass pass;
    RunPass(test::GenerateLog(o), pass);
    const FluxStudy study = StudyFlux(pass.summaries);
    ASSERT_TRUE(study.fit.made) << study.fit.why;
    EXPECT_GT(study.fit.chi2 / static_cast<double>(study.fit.ndf), 3);
    EXPECT_TRUE(study.fit.errorScaled);
    EXPECT_TRUE(study.fit.rateFollowedOtherCause);
    const std::string text = FluxReportText(study);
    EXPECT_NE(text.find("error scaled by sqrt(chi2/ndf)"), std::string::npos) << text;
    EXPECT_NE(text.find("did not follow the pressure alone"), std::string::npos) << text;
    EXPECT_NE(FluxJson(study).find("\"rate_followed_pressure\": false"), std::string::npos);
}

TEST(FluxScalers, RatesEqualTheGeneratorsWithinPoissonError) {
    Pass pass;
    RunPass(test::GenerateLog(WeatherRun(31)), pass);
    const FluxStudy study = StudyFlux(pass.summaries);
    double seconds = 0;
    std::array<double, 4> singles{};
    for (const FluxInterval& i : study.intervals) {
        if (!i.fromScalers)
            continue;
        seconds += i.seconds;
        for (std::size_t c = 0; c < 4; ++c)
            singles[c] += static_cast<double>(i.singles[c]);
    }
    ASSERT_GT(seconds, 86400);
    for (std::size_t c = 0; c < 4; ++c) {
        const double expected = kSinglesHz[c] * seconds;
        EXPECT_LT(std::fabs(singles[c] - expected), 3 * std::sqrt(expected))
            << "channel " << c + 1 << ": " << singles[c] / seconds << " Hz";
    }
    // The scalers count the events the data lines hold: each status interval's
    // triggers are its completed events, but for the one still open at its end.
    std::int64_t compared = 0;
    for (const BoardRecordPoint& p : pass.summaries.boardRecords()) {
        if (p.kind != BoardRecordPoint::Kind::Status || p.interval <= 0)
            continue;
        EXPECT_LE(std::llabs(p.dataLines.events() - std::int64_t{p.triggers}), 1) << p.line;
        compared += 1;
    }
    EXPECT_EQ(compared, pass.summaries.statusRecords() - 1);
}

// The pressure and GPS time of every status line of a log, as the board wrote them.
std::vector<std::pair<std::int64_t, double>> StatusPressures(const std::string& log) {
    std::vector<std::pair<std::int64_t, double>> readings;
    for (std::string_view line : test::SplitLines(log)) {
        BoardReading r;
        if (line.substr(0, 3) == "ST " && ReadBoardLine(line, r) == BoardLine::Reading &&
            r.kind == BoardReadingKind::Status && r.hasTime && r.hasPressure)
            readings.push_back({r.unixSeconds, r.pressureMbar});
    }
    return readings;
}

// The mean of the status lines' pressures whose scaler counts fall mostly in [from, to).
double MeanPressure(const std::vector<std::pair<std::int64_t, double>>& readings, double from,
                    double to, std::int64_t statusSeconds) {
    double sum = 0;
    int n = 0;
    for (const auto& [time, mbar] : readings) {
        const double middle = static_cast<double>(time) - static_cast<double>(statusSeconds) / 2;
        if (middle >= from && middle < to) {
            sum += mbar;
            n += 1;
        }
    }
    return n > 0 ? sum / n : std::nan("");
}

// Three days of a board switched from resetting to running scalers early on, its
// barometer calibrated with counts the user typed, and its help text shown: each
// hour's singles, coincidence rate and pressure are the generator's, and so is the
// pressure coefficient.
TEST(FluxScalers, RunningTotalsAndCalibrationCountsGiveTheGeneratorsTruth) {
    loggen::Options o = WeatherRun(7);
    o.events = 3 * 86400;
    o.quirks =
        loggen::kQuirkRunningScalers | loggen::kQuirkBaroCalibration | loggen::kQuirkHelpText;
    const std::string log = test::GenerateLog(o);
    Pass pass;
    RunPass(log, pass);
    EXPECT_EQ(pass.state.Quality.BadStatusLine.Count, 0);
    FluxOptions hourly;
    hourly.intervalSeconds = 3600;
    const FluxStudy study = StudyFlux(pass.summaries, hourly);
    EXPECT_GT(study.runningScalerRecords, 3 * 24 * 12 - 12);
    const auto pressures = StatusPressures(log);
    int compared = 0;
    for (const FluxInterval& i : study.intervals) {
        // The hours the scalers cover in full; the run's first and last hours are partial.
        if (!i.fromScalers || i.seconds < 3600)
            continue;
        compared += 1;
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(i.singlesHz[c], kSinglesHz[c], 0.02 * kSinglesHz[c]) << i.start;
        const double events = static_cast<double>(i.eventsByFold[0] + i.eventsByFold[1] +
                                                  i.eventsByFold[2] + i.eventsByFold[3]);
        EXPECT_NEAR(i.rateHz, events / i.seconds, 0.02 * events / i.seconds) << i.start;
        const double truth = MeanPressure(pressures, i.start, i.start + 3600, 300);
        EXPECT_NEAR(i.pressureMbar, truth, 0.02 * truth) << i.start;
    }
    EXPECT_GE(compared, 70);
    ASSERT_TRUE(study.fit.made) << study.fit.why;
    EXPECT_LT(std::fabs(study.fit.coefficientPerMbar - kCoefficient),
              2 * study.fit.coefficientError);
    EXPECT_LT(std::fabs(study.coincidences.sigmas), 3);
    EXPECT_TRUE(FluxFindings(study).empty());
}

// A run whose receiver never locked places its status records by its events: the
// singles are the scalers', not the few hits inside triggered events.
TEST(FluxScalers, NeverLockedRunTakesItsSinglesFromTheScalers) {
    loggen::Options o;
    o.seed = 4;
    o.rateHz = 1;
    o.events = 3 * 3600;
    o.statusMinutes = 5;
    o.quirks = loggen::kQuirkGpsNeverLocked;
    o.singlesHz = {27, 27, 27, 27};
    BatchOptions unlocked;
    unlocked.corrections.AcceptUnlockedGps = true;
    Pass pass;
    RunPass(test::GenerateLog(o), pass, unlocked);
    const FluxStudy study = StudyFlux(pass.summaries);
    EXPECT_FALSE(study.utcTimes);
    int compared = 0;
    for (const FluxInterval& i : study.intervals) {
        if (i.seconds < 540)
            continue;
        compared += 1;
        EXPECT_TRUE(i.fromScalers) << i.start;
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(i.singlesHz[c], 27, 0.03 * 27) << i.start;
    }
    EXPECT_GE(compared, 15);
}

// The log's lines but those `drop` says to leave out, CR LF after each.
template <typename Drop>
std::string WithoutLines(const std::string& log, Drop drop) {
    std::string kept;
    const std::vector<std::string_view> lines = test::SplitLines(log);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!drop(i, lines[i], lines.size()))
            kept += std::string(lines[i]) + "\r\n";
    }
    return kept;
}

// A capture that starts after the mode was chosen names it nowhere: the counts tell
// that they run on, and each hour's rates are still the generator's.
TEST(FluxScalers, RunningTotalsWithoutTheirCommandAreToldByTheCounts) {
    loggen::Options o = WeatherRun(5);
    o.events = 86400;
    o.quirks = loggen::kQuirkRunningScalers;
    const std::string log =
        WithoutLines(test::GenerateLog(o), [](std::size_t, std::string_view line, std::size_t) {
            return line == "ST 3 5" || line == "ST 2 5" || line.substr(0, 11) == "ST Enabled,";
        });
    Pass pass;
    RunPass(log, pass);
    EXPECT_EQ(pass.summaries.scalerModeLines(), 0);
    FluxOptions hourly;
    hourly.intervalSeconds = 3600;
    const FluxStudy study = StudyFlux(pass.summaries, hourly);
    EXPECT_GT(study.runningScalerRecords, 24 * 12 - 12);
    int compared = 0;
    for (const FluxInterval& i : study.intervals) {
        if (!i.fromScalers || i.seconds < 3600)
            continue;
        compared += 1;
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(i.singlesHz[c], kSinglesHz[c], 0.02 * kSinglesHz[c]) << i.start;
        const double events = static_cast<double>(i.eventsByFold[0] + i.eventsByFold[1] +
                                                  i.eventsByFold[2] + i.eventsByFold[3]);
        EXPECT_NEAR(i.rateHz, events / i.seconds, 0.02 * events / i.seconds) << i.start;
    }
    EXPECT_GE(compared, 22);
}

// Data lines lost from a stretch of the capture leave the scalers counting more
// coincidences than the data lines hold: a finding.
TEST(FluxScalers, DataLinesLostBesideTheScalersAreAFinding) {
    loggen::Options o = WeatherRun(6);
    o.events = 14400;
    o.rateHz = 2;
    Pass whole;
    const std::string log = test::GenerateLog(o);
    RunPass(log, whole);
    EXPECT_TRUE(FluxFindings(StudyFlux(whole.summaries)).empty());

    const std::string cut =
        WithoutLines(log, [](std::size_t i, std::string_view line, std::size_t count) {
            return i > count * 4 / 10 && i < count / 2 && test::IsDataLine(line);
        });
    Pass pass;
    RunPass(cut, pass);
    const FluxStudy study = StudyFlux(pass.summaries);
    const CoincidenceComparison& c = study.coincidences;
    EXPECT_GT(c.scalerEvents - c.dataLineEvents, 1000);
    EXPECT_GT(c.sigmas, 3);
    const std::vector<QualityFinding> findings = FluxFindings(study);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].code, "scaler-coincidences");
    EXPECT_EQ(findings[0].count, c.scalerEvents - c.dataLineEvents);
}

// The lines of the event that opens at `first` (its first line) get another date.
void Redate(std::vector<std::string>& lines, std::size_t first, const char* date) {
    constexpr std::size_t kDateColumn = 53;
    for (std::size_t i = first; i < lines.size() && test::IsDataLine(lines[i]); ++i) {
        if (i > first && lines[i][9] >= '8')
            break;
        lines[i].replace(kDateColumn, 6, date);
    }
}

// Where in the log the event that gets a date years away opens: the first, middle
// or last event's first line.
enum class FarOffAt { First, Middle, Last };

struct FarOffCase {
    const char* name;
    FarOffAt at;
};

std::ostream& operator<<(std::ostream& out, const FarOffCase& c) {
    return out << c.name;
}

bool OpensEvent(const std::string& line) {
    return test::IsDataLine(line) && line[9] >= '8';
}

std::size_t EventToRedate(const std::vector<std::string>& lines, FarOffAt at) {
    std::vector<std::size_t> opening;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (OpensEvent(lines[i]))
            opening.push_back(i);
    }
    if (opening.size() < 3)
        return lines.size();
    switch (at) {
        case FarOffAt::First:
            return opening.front();
        case FarOffAt::Middle:
            return opening[opening.size() / 2];
        case FarOffAt::Last:
            break;
    }
    return opening.back();
}

class FluxBounds : public ::testing::TestWithParam<FarOffCase> {};

// One event dated years away is a finding; the intervals span the data present,
// with intervals of ten minutes and of one.
TEST_P(FluxBounds, ALoneFarOffDateIsLeftOutOfTheIntervals) {
    loggen::Options o;
    o.seed = 9;
    o.byLines = true;
    o.lines = 200;
    const std::string log = test::GenerateLog(o);
    std::vector<std::string> lines;
    for (std::string_view line : test::SplitLines(log))
        lines.emplace_back(line);
    const std::size_t event = EventToRedate(lines, GetParam().at);
    ASSERT_LT(event, lines.size());
    Redate(lines, event, "010130");
    std::string redated;
    for (const std::string& line : lines)
        redated += line + "\r\n";
    Pass pass;
    RunPass(redated, pass);
    for (std::int64_t minutes : {10, 1}) {
        FluxOptions options;
        options.intervalSeconds = minutes * 60;
        const FluxStudy study = StudyFlux(pass.summaries, options);
        // Under a minute of events at 3 Hz, and every one but the far-off one counted.
        EXPECT_LE(study.intervals.size(), 2u) << minutes;
        std::int64_t events = 0;
        for (const FluxInterval& i : study.intervals)
            events += i.events;
        EXPECT_EQ(events + 1, pass.state.Counters.EventsCompleted) << minutes;
        EXPECT_EQ(study.farOff.events, 1) << minutes;
        const std::vector<QualityFinding> findings = FluxFindings(study);
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].code, "far-off-time");
    }
}

const FarOffCase kFarOffCases[] = {
    {"FirstEvent", FarOffAt::First},
    {"MiddleEvent", FarOffAt::Middle},
    {"LastEvent", FarOffAt::Last},
};

INSTANTIATE_TEST_SUITE_P(Where, FluxBounds, ::testing::ValuesIn(kFarOffCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk
