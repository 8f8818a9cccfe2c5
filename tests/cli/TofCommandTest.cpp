// velk-batch's time-of-flight options: offsets saved from a run with the paddles
// together and applied to one with them spread, the JSON member, the paragraph of
// the report, and the files refused before the run.

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "CliRig.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using test::Batch;

// Builds an 8000-event log with per-channel time offsets and 2.5 ns of jitter. The seed picks the
// event stream, and spacingCm sets how far apart the generated paddles are; the tests call 0
// "together".
loggen::Options TimedLog(std::uint64_t seed, double spacingCm) {
    loggen::Options options;
    options.events = 8000;
    options.seed = seed;
    // Taken against channel 1, these become -7.9, -8.3 and 0.0 ns for channels 2 to 4 (for example
    // -7.4 - 0.5 = -7.9). Those are the values the tests below look for.
    options.channelOffsetsNs = {0.5, -7.4, -7.8, 0.5};
    options.timeJitterNs = 2.5;
    options.spacingCm = spacingCm;
    return options;
}

// The number after `"key": ` in the JSON text, NaN when there is none.
double JsonValue(const std::string& json, const std::string& key) {
    // The key is put into the pattern as it stands, and the first match anywhere in the text is
    // taken, whichever JSON member it sits in.
    const std::regex number("\"" + key + "\": (-?[0-9.eE+-]+)");
    std::smatch m;
    // A NaN for a missing key makes every EXPECT comparison on it fail, since NaN compares false
    // with any number.
    return std::regex_search(json, m, number) ? std::stod(m[1]) : std::nan("");
}

// Offsets measured on a stacked log are saved, then applied to a different log spread 120 cm. With
// the generator's offsets removed, the speed should come out at 1.0 as a fraction of c.
TEST(BatchCommand, SavedOffsetsAppliedToASpreadStackGiveTheSpeed) {
    test::TempDir dir;
    test::WriteGeneratedLog(dir.path() / "together.txt", TimedLog(3, 0));
    test::WriteGeneratedLog(dir.path() / "spread.txt", TimedLog(4, 120));
    const test::BatchResult saved =
        Batch({dir.file("together.txt"), "--save-offsets", dir.file("offsets.csv")});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_NE(saved.out.find("Offsets against channel 1 measured here: ch2 -7.9"),
              std::string::npos)
        << saved.out;
    const std::string offsets = test::ReadFile(dir.file("offsets.csv"));
    // The header follows at least one earlier line. Channel 1 is the reference and is saved with
    // exactly zero offset and zero error.
    EXPECT_NE(offsets.find("\nchannel,offset_ns,error_ns\n1,0.000,0.000\n2,-7."), std::string::npos)
        << offsets;

    const test::BatchResult r = Batch({dir.file("spread.txt"), "--json", "--offsets",
                                       dir.file("offsets.csv"), "--spacing", "120"});
    ASSERT_EQ(r.status, 0) << r.err;
    const double speed = JsonValue(r.out, "fraction_of_c");
    const double error = JsonValue(r.out, "error");
    // A small positive error shows a fit was made. The speed must then lie within two errors of
    // 1.0; for example, an error of 0.04 allows 0.92 to 1.08.
    EXPECT_GT(error, 0);
    EXPECT_LT(error, 0.1);
    EXPECT_NEAR(speed, 1.0, 2 * error) << r.out;
    EXPECT_NE(r.out.find("\"offsets_applied\": true"), std::string::npos);
    EXPECT_NE(r.out.find("\"spacing_cm\": 120"), std::string::npos);
}

// The run's own offsets applied with the paddles together leave nothing that grows
// with a spacing given: the speed and the share going up are not measured.
TEST(BatchCommand, PaddlesTogetherGiveNoSpeed) {
    test::TempDir dir;
    test::WriteGeneratedLog(dir.path() / "together.txt", TimedLog(3, 0));
    const test::BatchResult saved =
        Batch({dir.file("together.txt"), "--save-offsets", dir.file("offsets.csv")});
    ASSERT_EQ(saved.status, 0) << saved.err;
    // The log that gave the offsets is reused, so once they are applied no time difference is left
    // that could grow with the stated 100 cm.
    const std::vector<std::string> run = {dir.file("together.txt"), "--offsets",
                                          dir.file("offsets.csv"), "--spacing", "100"};
    const test::BatchResult text = Batch(run);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Speed with the paddles 100.0 cm apart: not measured: the differences "
                            "do not grow with the distance ("),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("the paddles seem to be together, not 100.0 cm apart"),
              std::string::npos);
    EXPECT_NE(text.out.find("\nGoing up: not determinable: "), std::string::npos) << text.out;
    // The JSON run takes the same arguments plus --json. The quantities that cannot be measured
    // must appear as null, each with a reason string beside it.
    std::vector<std::string> json = run;
    json.push_back("--json");
    const test::BatchResult r = Batch(json);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* key : {"\"speed\": null", "\"fraction_up\": null", "\"speed_why\": \"",
                            "\"fraction_up_why\": \""})
        EXPECT_NE(r.out.find(key), std::string::npos) << key;
}

// No --spacing is given, yet the time_of_flight member is still present, holding the offsets
// measured from this run with channel 1 first at exactly 0.
TEST(BatchCommand, JsonAlwaysHoldsTheTimeOfFlight) {
    test::TempDir dir;
    test::WriteGeneratedLog(dir.path() / "log.txt", TimedLog(3, 0));
    const test::BatchResult r = Batch({dir.file("log.txt"), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The pattern pins the layout: the member's value opens a line, and offsets_ns is its first
    // entry, indented by two spaces.
    const std::regex offsets(
        R"re("time_of_flight": \{\n  "offsets_ns": \[0, (-?[0-9.]+), (-?[0-9.]+), (-?[0-9.]+)\])re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, offsets)) << r.out;
    // The tolerance is 0.3 ns around the generator's offsets taken against channel 1, although
    // each hit carries 2.5 ns of jitter.
    EXPECT_NEAR(std::stod(m[1]), -7.9, 0.3);
    EXPECT_NEAR(std::stod(m[2]), -8.3, 0.3);
    EXPECT_NEAR(std::stod(m[3]), 0.0, 0.3);
    EXPECT_NE(r.out.find("\"speed\": null"), std::string::npos);
    EXPECT_NE(r.out.find("\"first\": 3, \"second\": 4, \"count\": "), std::string::npos);
    EXPECT_EQ(r.out.back(), '\n');
}

TEST(BatchCommand, ReportShowsTheTimeOfFlightOnlyWhenAskedFor) {
    test::TempDir dir;
    test::WriteGeneratedLog(dir.path() / "log.txt", TimedLog(4, 120));
    const test::BatchResult plain = Batch({dir.file("log.txt")});
    const test::BatchResult asked = Batch({dir.file("log.txt"), "--spacing", "120"});
    ASSERT_EQ(asked.status, 0) << asked.err;
    // The plain report must be an exact prefix of the asked one, because --spacing only appends a
    // paragraph and changes nothing before it.
    EXPECT_EQ(asked.out.substr(0, plain.out.size()), plain.out);
    const std::string paragraph = asked.out.substr(plain.out.size());
    // An rfind at position 0 is a starts-with check: the appended part opens on a new line with
    // the heading.
    EXPECT_EQ(paragraph.rfind("\nTime of flight", 0), 0u) << paragraph;
    EXPECT_NE(paragraph.find("Speed with the paddles 120.0 cm apart: "), std::string::npos);
    EXPECT_NE(paragraph.find("Going up: "), std::string::npos);
}

struct TofRefusal {
    const char* name;
    // Extra arguments; "@" is replaced by the folder of the run.
    std::vector<std::string> args;
    int status;
    const char* errSays;
};

// An argument that starts with "@" becomes a path in dir, so "@none/new.csv" becomes
// dir/none/new.csv. The empty check keeps front() off an empty string and passes the empty name of
// SaveEmptyName through unchanged.
std::string InFolder(const std::string& arg, const fs::path& dir) {
    return !arg.empty() && arg.front() == '@' ? (dir / arg.substr(1)).string() : arg;
}

class TofRefused : public ::testing::TestWithParam<TofRefusal> {};

TEST_P(TofRefused, BeforeTheRunAndLeavesEveryFileAsItWas) {
    test::TempDir dir;
    const std::string sample = test::ReadFile(test::GoldenFile("sample-crlf.txt"));
    test::WriteFile(dir.file("log.txt"), sample);
    test::WriteFile(dir.file("old.txt"), "old\n");
    test::WriteFile(dir.file("bad.csv"), "channel,offset_ns\n1,0\n2,x\n");
    fs::create_directory(dir.path() / "folder");
    std::vector<std::string> args{dir.file("log.txt")};
    for (const std::string& arg : GetParam().args)
        args.push_back(InFolder(arg, dir.path()));
    const test::BatchResult r = Batch(args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_NE(r.err.find(GetParam().errSays), std::string::npos) << r.err;
    // An empty standard output and every file left as it was show that the refusal comes before
    // any output is opened. new.txt and new.csv are the names the outputs would have created.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(test::ReadFile(dir.file("log.txt")), sample);
    EXPECT_EQ(test::ReadFile(dir.file("old.txt")), "old\n");
    EXPECT_FALSE(fs::exists(dir.path() / "new.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "new.csv"));
}

// Problems in the arguments themselves give status 2; files that cannot be opened or read give
// status 1. "@./new.txt" is spelled unlike "@new.txt" but names the same file, so the clash must
// be found on the path, not on the text.
const TofRefusal kTofRefusals[] = {
    {"SpacingNotANumber", {"--spacing", "wide"}, 2, "--spacing needs the paddles' distance"},
    {"SpacingZero", {"--spacing", "0"}, 2, "more than 0"},
    {"SpacingTooWide", {"--spacing", "1e9"}, 2, "at most 10000"},
    {"OffsetsMissing",
     {"--offsets", "@none.csv", "--events", "@new.txt"},
     1,
     "Cannot read the offsets file"},
    {"OffsetsAFolder", {"--offsets", "@folder", "--events", "@new.txt"}, 1, "it is a folder"},
    {"OffsetsNotOne",
     {"--offsets", "@bad.csv", "--events", "@new.txt"},
     2,
     "is not an offsets file. Line 3: the offset is not"},
    {"OffsetsTheLog",
     {"--offsets", "@log.txt", "--events", "@new.txt"},
     2,
     "is not an offsets file"},
    {"SaveOverTheInput", {"--save-offsets", "@log.txt"}, 2, "is the input file"},
    {"SaveOverTheEventsFile",
     {"--events", "@new.txt", "--save-offsets", "@./new.txt"},
     2,
     "is another output"},
    {"SaveOverAPlotFile",
     {"--plots", "@plots", "--save-offsets", "@plots/tof.csv"},
     2,
     "is a plot file"},
    {"SaveIntoAFolder", {"--save-offsets", "@folder"}, 1, "folder"},
    {"SaveWhereNoFolderIs", {"--save-offsets", "@none/new.csv"}, 1, "Cannot open"},
    {"SaveEmptyName", {"--save-offsets", ""}, 2, "needs a file name"},
};

INSTANTIATE_TEST_SUITE_P(BatchCommand, TofRefused, ::testing::ValuesIn(kTofRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// A run with a channel that never fires has no offset to save for it (or for any,
// when it is channel 1): the file is not written, and the report is still printed.
TEST(BatchCommand, SavesNoOffsetsWhenAChannelHasNone) {
    test::TempDir dir;
    loggen::Options options = TimedLog(3, 0);
    // Few events are enough, since the run is expected to save nothing.
    options.events = 300;
    options.quirks = loggen::kQuirkDeadChannel;
    test::WriteGeneratedLog(dir.path() / "log.txt", options);
    test::WriteFile(dir.file("old.csv"), "old\n");
    const test::BatchResult r = Batch({dir.file("log.txt"), "--save-offsets", dir.file("old.csv")});
    // The status is 1, yet the report is still printed. old.csv keeps its content because no
    // offsets file is written.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("No offsets were saved"), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadFile(dir.file("old.csv")), "old\n");
    EXPECT_NE(r.out.find("Time of flight"), std::string::npos);
}

}  // namespace
}  // namespace velk
