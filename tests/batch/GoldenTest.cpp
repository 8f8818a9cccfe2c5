/*
 * Runs each reference log through a full batch pass that writes the events and lifetimes files
 * into a temporary folder. It then compares both files byte for byte with the stored reference
 * files, and the statistics JSON with the stored JSON once both are compacted. The order matters:
 * the reader is opened and handed to the state, the run begins with its options, runs to the end,
 * and all writers are closed before any file is read.
 */
#include <gtest/gtest.h>

#include "batch/BatchRun.h"
#include "batch/StatisticsFigures.h"
#include "batch/StatisticsReport.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

using test::GoldenDir;
using test::ReadFile;

// JSON text without the blanks between tokens, so that two layouts compare equal.
std::string Compact(const std::string& json) {
    std::string out;
    bool inString = false;
    // Blanks are dropped only outside strings, so `{ "a b": 1 }` becomes `{"a b":1}` and the blank
    // inside the key stays.
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            out += c;
            // A backslash copies the next character with it, so an escaped quote such as \" leaves
            // inString set and does not end the string.
            if (c == '\\' && i + 1 < json.size())
                out += json[++i];
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
            out += c;
        } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            out += c;
        }
    }
    return out;
}

class GoldenLog : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenLog, BatchPassGivesReferenceFilesAndFigures) {
    const std::string name = GetParam();
    test::TempDir dir;
    AnalysisState state;
    RecordReader reader;
    ASSERT_TRUE(reader.open((GoldenDir() / (name + ".txt")).string()));
    state.Input = &reader;
    state.InputPath = name + ".txt";  // as given on the command line in the reference run
    OutputWriters writers;
    BatchRun run(state, writers);
    BatchOptions options;
    options.writeEvents = options.writeLifetimes = true;
    options.eventsPath = dir.file("events.txt");
    options.lifetimesPath = dir.file("lifetimes.txt");
    ASSERT_TRUE(run.begin(options));
    ASSERT_EQ(run.runToEnd(), BatchStatus::Finished) << run.error();
    // Closing every writer puts all buffered bytes on disk before the comparison, and the
    // assertion also catches a failed write.
    ASSERT_TRUE(writers.closeAll());

    EXPECT_EQ(ReadFile(options.eventsPath), ReadFile(GoldenDir() / (name + ".events.txt")));
    EXPECT_EQ(ReadFile(options.lifetimesPath), ReadFile(GoldenDir() / (name + ".lifetimes.txt")));
    const std::string json = StatisticsJson(state, StatisticsFigures(state));
    // Only the layout of the JSON may differ from the reference; every token must match.
    EXPECT_EQ(Compact(json), Compact(ReadFile(GoldenDir() / (name + ".stats.json"))));
}

INSTANTIATE_TEST_SUITE_P(ReferenceLogs, GoldenLog,
                         ::testing::Values("sample-crlf", "sample-faults-lf",
                                           "sample-board-replies"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "sample-crlf" is named sample_crlf.
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-')
                                     c = '_';
                             return n;
                         });

}  // namespace
}  // namespace velk
