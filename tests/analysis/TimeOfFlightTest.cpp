// The time-of-flight study of generated runs whose cable offsets, paddle spacing,
// muon speed and direction are known, and the offsets file it saves and reads.

#include "analysis/TimeOfFlight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "batch/BatchRun.h"
#include "batch/CollectingWriters.h"
#include "engine/RecordReader.h"
#include "support/GeneratedRun.h"
#include "support/TestSupport.h"
#include "tools/LogGenerator.h"

namespace velk {
namespace {

// Cable offsets of each channel in ns, as on a real board: against channel 1 they
// are -7.9, -8.3 and +2.2 ns.
constexpr ChannelOffsets kCableNs = {1.2, -6.7, -7.1, 3.4};
// Each edge spread by 2.8 ns: the pairs' widths are near 4 ns, as on a real board.
constexpr double kJitterNs = 2.8;

loggen::Options TimedRun(std::uint64_t seed, double spacingCm) {
    loggen::Options options;
    options.events = 20000;
    options.seed = seed;
    options.channelOffsetsNs = kCableNs;
    options.timeJitterNs = kJitterNs;
    options.spacingCm = spacingCm;
    return options;
}

double TrueOffset(int channel) {
    return kCableNs[channel - 1] - kCableNs[0];
}

// Feeds one completed event whose channels 1 and 2 rose `counts` TMC counts apart;
// `repeated` rising edges were seen in it.
void AddPairEvent(RunSummaries& summaries, AnalysisState& state, int counts, int repeated = 0) {
    state.LastEvent = EventRecord{};
    for (int n : {1, 2}) {
        state.LastEvent.ChTrig[n] = true;
        state.LastEvent.ChRisingSeen[n] = true;
    }
    state.LastEvent.ChRisingTime[1] = 100;
    state.LastEvent.ChRisingTime[2] = 100 + counts;
    state.Counters.MultipleTriggers += repeated;
    summaries.add(state);
}

// Hits far from the peak do not pull the mean, and an event where a channel rose
// twice is left out: its last edge is not the muon's.
TEST(TimeOfFlight, MeanIsThePeaksNotTheStrayHits) {
    RunSummaries summaries(200, 10000);
    AnalysisState state;
    for (int i = 0; i < 900; ++i)
        AddPairEvent(summaries, state, 8 + (i % 5) - 2);  // 10 ns, spread over 5 counts
    for (int i = 0; i < 60; ++i)
        AddPairEvent(summaries, state, 80 + i);  // 100 to 174 ns
    for (int i = 0; i < 300; ++i)
        AddPairEvent(summaries, state, 30, 1);
    const TofStudy study = StudyTimeOfFlight(summaries);
    const TofPair& pair = study.pairs[static_cast<std::size_t>(ChannelPairIndex(1, 2))];
    EXPECT_NEAR(pair.meanNs, 10, 1e-9);
    EXPECT_NEAR(pair.widthNs, 1.25 * std::sqrt(2.0 * 900 / 899), 1e-9);
    EXPECT_EQ(pair.inWindow, 900);
    EXPECT_EQ(pair.count, 960);
    EXPECT_EQ(pair.outsideRange, 19);  // beyond 150 ns
    EXPECT_EQ(summaries.repeatedRisingEvents(), 300);
    EXPECT_EQ(study.offsetsNs[1], pair.meanNs);
    EXPECT_TRUE(std::isnan(study.offsetsNs[2]));
}

// With the paddles together, and two channels that after-pulse in a third of their
// events (their edges then timed 35 to 200 ns late), the offsets come back.
TEST(TimeOfFlight, OffsetsOfPaddlesTogetherComeBack) {
    loggen::Options options = TimedRun(5, 0);
    options.quirks = loggen::kQuirkAfterPulses;
    const TofStudy study = StudyTimeOfFlight(test::SummariesOfGeneratedRun(options));

    EXPECT_EQ(study.offsetsNs[0], 0);
    for (int k = 2; k <= 4; ++k) {
        EXPECT_NEAR(study.offsetsNs[k - 1], TrueOffset(k), 0.3) << "channel " << k;
        EXPECT_GT(study.offsetErrorsNs[k - 1], 0) << "channel " << k;
        EXPECT_LT(study.offsetErrorsNs[k - 1], 0.1) << "channel " << k;
    }
    for (const TofPair& pair : study.pairs) {
        EXPECT_NEAR(pair.meanNs, TrueOffset(pair.second) - TrueOffset(pair.first), 0.3)
            << pair.second << "-" << pair.first;
        // Two edges of 2.8 ns spread each, and the counts' 1.25 ns steps.
        EXPECT_NEAR(pair.widthNs, std::sqrt(2 * kJitterNs * kJitterNs + 1.25 * 1.25 / 6), 0.25);
        EXPECT_GT(pair.count, pair.inWindow);
        EXPECT_GT(pair.inWindow, 5000);
    }
}

// With a run's own offsets applied, every pair's distribution is centred on zero,
// and the plot's table holds all of the pair's events, each moved by no more than
// half a row.
TEST(TimeOfFlight, OwnOffsetsAppliedCentreEachDistribution) {
    const RunSummaries summaries = test::SummariesOfGeneratedRun(TimedRun(5, 0));
    TofOptions options;
    options.offsets = StudyTimeOfFlight(summaries).offsetsNs;
    const TofStudy study = StudyTimeOfFlight(summaries, options);
    const PlotTable table = TofTable(study);
    ASSERT_EQ(table.columns.size(), 2 + study.pairs.size());
    EXPECT_EQ(table.columns[2], "ch2-ch1");
    EXPECT_EQ(table.columns[7], "ch4-ch3");
    for (std::size_t p = 0; p < study.pairs.size(); ++p) {
        const TofPair& pair = study.pairs[p];
        EXPECT_NEAR(pair.meanNs, 0, 0.15);
        double events = 0, sum = 0;
        for (std::size_t i = 0; i < pair.bins.size(); ++i) {
            const double centre = pair.lowNs + pair.binNs * (static_cast<double>(i) + 0.5);
            if (std::fabs(centre) < 20) {
                events += static_cast<double>(pair.bins[i]);
                sum += static_cast<double>(pair.bins[i]) * centre;
            }
        }
        EXPECT_NEAR(sum / events, 0, 0.1) << table.columns[2 + p];
        double tableEvents = 0, tableSum = 0;
        for (const std::vector<double>& row : table.rows) {
            tableEvents += row[2 + p];
            tableSum += row[2 + p] * (row[0] + row[1]) / 2;
        }
        EXPECT_EQ(tableEvents, static_cast<double>(pair.count - pair.outsideRange));
        EXPECT_NEAR(tableSum / tableEvents, 0, 0.1 + pair.binNs / 2) << table.columns[2 + p];
    }
}

// The second run spreads the paddles 80 cm apart; with the offsets of the first
// applied, the speed is the generator's within its error. (Over 80 such pairs of
// seeds, 60% fall within one error and the spread of the speeds is 1.1 errors, so
// the check allows two.)
TEST(TimeOfFlight, SpeedWithCalibratedOffsetsIsTheGenerators) {
    const TofStudy calibration = StudyTimeOfFlight(test::SummariesOfGeneratedRun(TimedRun(5, 0)));
    loggen::Options spread = TimedRun(6, 80);
    spread.muonSpeed = 0.85;
    TofOptions options;
    options.spacingCm = 80;
    options.offsets = calibration.offsetsNs;
    options.offsetErrors = calibration.offsetErrorsNs;
    const TofStudy study = StudyTimeOfFlight(test::SummariesOfGeneratedRun(spread), options);

    ASSERT_TRUE(study.speedMade) << study.speedWhy;
    EXPECT_GT(study.speedError, 0);
    EXPECT_LT(study.speedError, 0.1 * 0.85);
    EXPECT_NEAR(study.speedOfLightFraction, 0.85, 2 * study.speedError);
    EXPECT_TRUE(study.offsetsApplied);
    const TofPair& outer = study.pairs[static_cast<std::size_t>(ChannelPairIndex(1, 4))];
    EXPECT_NEAR(outer.meanNs, 3 * 80 / (0.85 * 29.9792458), 0.3);
    // The offsets measured here still hold the travel time between the paddles.
    EXPECT_NEAR(study.offsetsNs[3], TrueOffset(4) + outer.meanNs, 0.3);
}

// Muons going up reach channel 4 first. The timing spread alone makes a few that
// go down look up, most of all where only two neighbouring paddles fired.
TEST(TimeOfFlight, FractionUpIsTheGeneratorsAndTheSpreadsMistakes) {
    loggen::Options run = TimedRun(8, 150);
    run.upFraction = 0.3;
    TofOptions options;
    options.spacingCm = 150;
    options.offsets = ChannelOffsets{0, TrueOffset(2), TrueOffset(3), TrueOffset(4)};
    const TofStudy study = StudyTimeOfFlight(test::SummariesOfGeneratedRun(run), options);

    EXPECT_GT(study.directionEvents, 15000);
    EXPECT_GT(study.fractionUp, 0.3 - 0.02);
    EXPECT_LT(study.fractionUp, 0.3 + 0.05);
    EXPECT_GT(study.fractionUpError, 0);
    // Half go each way: the mean differences no longer grow with the distance.
    loggen::Options mixed = TimedRun(9, 150);
    mixed.upFraction = 0.5;
    const TofStudy both = StudyTimeOfFlight(test::SummariesOfGeneratedRun(mixed), options);
    EXPECT_NEAR(both.fractionUp, 0.5, 0.03);
}

// A speed above 1.2 c, or one whose error exceeds it, is no measurement: the
// report says why, and nothing is said of the muons going up.
struct NoSpeedCase {
    const char* name;
    double runSpacingCm;  // as the generator stacks the paddles
    double givenSpacingCm;
    double upFraction;
    std::uint64_t events;
    const char* whySays;
};

class SpeedNotMeasured : public ::testing::TestWithParam<NoSpeedCase> {};

TEST_P(SpeedNotMeasured, SaysWhy) {
    const NoSpeedCase& c = GetParam();
    loggen::Options run = TimedRun(11, c.runSpacingCm);
    run.events = c.events;
    run.upFraction = c.upFraction;
    TofOptions options;
    options.spacingCm = c.givenSpacingCm;
    options.offsets = ChannelOffsets{0, TrueOffset(2), TrueOffset(3), TrueOffset(4)};
    const TofStudy study = StudyTimeOfFlight(test::SummariesOfGeneratedRun(run), options);

    EXPECT_FALSE(study.speedMade) << study.speedOfLightFraction;
    EXPECT_NE(study.speedWhy.find(c.whySays), std::string::npos) << study.speedWhy;
    EXPECT_FALSE(study.fractionUpDeterminable);
    const std::string text = TofReportText(study);
    EXPECT_NE(text.find("apart: not measured: " + study.speedWhy + "\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Going up: not determinable: "), std::string::npos) << text;
    const std::string json = TofJson(study);
    for (const char* key : {"\"speed\": null", "\"speed_why\": ", "\"fraction_up\": null",
                            "\"fraction_up_error\": null", "\"fraction_up_why\": "})
        EXPECT_NE(json.find(key), std::string::npos) << key << "\n" << json;
}

const NoSpeedCase kNoSpeedCases[] = {
    {"PaddlesTogether", 0, 100, 0, 20000, "the paddles seem to be together, not 100.0 cm apart"},
    {"SpacingTooSmallForTheSpread", 2, 2, 0, 1000, "the spacing is too small for the timing"},
    {"FasterThanLight", 10, 100, 0, 20000, "faster than 1.2 times the speed of light"},
    {"AllGoingUp", 100, 100, 1, 5000, "the muons seem to go up"},
};

INSTANTIATE_TEST_SUITE_P(TimeOfFlight, SpeedNotMeasured, ::testing::ValuesIn(kNoSpeedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The timing spread makes muons going down seem to go up; taken off, the share
// going up is the generator's.
struct GoingUpCase {
    const char* name;
    double spacingCm;
    double upFraction;
};

class GoingUpShare : public ::testing::TestWithParam<GoingUpCase> {};

TEST_P(GoingUpShare, IsTheGeneratorsOnceTheSpreadIsTakenOff) {
    const GoingUpCase& c = GetParam();
    loggen::Options run = TimedRun(12, c.spacingCm);
    run.upFraction = c.upFraction;
    TofOptions options;
    options.spacingCm = c.spacingCm;
    options.offsets = ChannelOffsets{0, TrueOffset(2), TrueOffset(3), TrueOffset(4)};
    const TofStudy study = StudyTimeOfFlight(test::SummariesOfGeneratedRun(run), options);

    ASSERT_TRUE(study.speedMade) << study.speedWhy;
    ASSERT_TRUE(study.fractionUpDeterminable) << study.fractionUpWhy;
    EXPECT_GT(study.fractionGoingUpError, study.fractionUpError);
    EXPECT_NEAR(study.fractionGoingUp, c.upFraction, 3 * study.fractionGoingUpError);
    // The share that only seems to go up lies above the true one by the spread's.
    EXPECT_GT(study.fractionUp - c.upFraction, 3 * study.fractionUpError);
    const std::string text = TofReportText(study);
    EXPECT_NE(text.find("% seem to, of which the timing spread alone gives "), std::string::npos)
        << text;
}

const GoingUpCase kGoingUpCases[] = {
    {"NoneAt50Cm", 50, 0},
    {"SomeAt100Cm", 100, 0.05},
};

INSTANTIATE_TEST_SUITE_P(TimeOfFlight, GoingUpShare, ::testing::ValuesIn(kGoingUpCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimeOfFlight, OffsetsFileReadsBackWhatWasSaved) {
    const ChannelOffsets offsets = {0, -7.9125, -8.25, 2.2};
    const ChannelOffsets errors = {0, 0.021, 0.0196, 0.03};
    const std::string text = OffsetsFileText(offsets, errors);
    ChannelOffsets readOffsets{}, readErrors{};
    std::string error;
    ASSERT_TRUE(ParseOffsetsFile(text, readOffsets, readErrors, error)) << error << "\n" << text;
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        EXPECT_NEAR(readOffsets[k], offsets[k], 0.0005);
        EXPECT_NEAR(readErrors[k], errors[k], 0.0005);
    }
    EXPECT_EQ(text.front(), '#');
    // A file written by hand: rows in any order, no errors, CR LF, blank lines.
    ASSERT_TRUE(ParseOffsetsFile("channel,offset_ns\r\n4,1.5\r\n\r\n1,0\r\n3,-2\r\n2,-3\r\n",
                                 readOffsets, readErrors, error))
        << error;
    EXPECT_EQ(readOffsets, (ChannelOffsets{0, -3, -2, 1.5}));
    EXPECT_EQ(readErrors, (ChannelOffsets{}));
}

struct BadOffsetsFile {
    const char* name;
    const char* text;
    const char* errorSays;
};

class OffsetsFileRefused : public ::testing::TestWithParam<BadOffsetsFile> {};

TEST_P(OffsetsFileRefused, SaysWhy) {
    ChannelOffsets offsets = {9, 9, 9, 9};
    std::string error;
    EXPECT_FALSE(ParseOffsetsFile(GetParam().text, offsets, error));
    EXPECT_NE(error.find(GetParam().errorSays), std::string::npos) << error;
    EXPECT_EQ(offsets, (ChannelOffsets{9, 9, 9, 9})) << "changed by a file refused";
}

const BadOffsetsFile kBadFiles[] = {
    {"Empty", "", "There is no header row"},
    {"OnlyComments", "# offsets\n", "There is no header row"},
    {"ALog", "DAQ status\n1B4A1F2C 00 00 00 00 00 00 00 00\n", "Line 1 is not the header row"},
    {"MissingChannel", "channel,offset_ns,error_ns\n1,0,0\n2,-7.9,0\n3,-8.3,0\n",
     "Channel 4 has no row."},
    {"ChannelFive", "channel,offset_ns\n1,0\n5,1\n", "Line 3: the channel is not 1, 2, 3 or 4."},
    {"ChannelTwice", "channel,offset_ns\n1,0\n2,1\n2,1\n", "Line 4: channel 2 is given twice."},
    {"OffsetNotANumber", "channel,offset_ns\n1,0\n2,abc\n", "Line 3: the offset is not"},
    {"OffsetTooLarge", "channel,offset_ns\n1,0\n2,400\n", "between -150 and 150"},
    {"NegativeError", "channel,offset_ns,error_ns\n1,0,-1\n", "Line 2: the error is not"},
    {"TooManyFields", "channel,offset_ns,error_ns\n1,0,0,0\n", "Line 2: a row holds"},
    {"NanOffset", "channel,offset_ns\n1,nan\n", "Line 2: the offset is not"},
};

INSTANTIATE_TEST_SUITE_P(TimeOfFlight, OffsetsFileRefused, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk
