#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "batch/BatchSession.h"
#include "batch/LineFeed.h"
#include "batch/StatisticsReport.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

using test::GoldenDir;
using test::ReadFile;

struct FedCase {
    std::string log;  // a reference log's name
    std::size_t piece;
    bool utf16 = false;  // fed as a text editor's "Unicode" save of it

    friend void PrintTo(const FedCase& c, std::ostream* os) { *os << c.log << "/" << c.piece; }
};

// UTF-16 little-endian after its byte order mark.
std::string AsUtf16(const std::string& text) {
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// The outputs of a session whose log is fed in pieces and whose outputs go to sinks.
struct FedPass {
    BatchSession session;
    std::string events, lifetimes, csv;
    int chunks = 0;

    OutputFile::Sink into(std::string& bytes) {
        return [this, &bytes](std::string_view chunk) {
            bytes.append(chunk);
            ++chunks;
        };
    }

    BatchStatus run(const std::string& name, const std::string& bytes, std::size_t piece) {
        session.openFeed(name);
        LineFeed lines(*session.ownInput());
        BatchOptions options;
        options.writeEvents = options.writeLifetimes = options.writeCsv = true;
        // Names only: nothing is opened at these paths.
        options.eventsPath = options.lifetimesPath = options.csvPath = name;
        session.setOutputSinks({into(events), into(lifetimes), into(csv)});
        if (!session.begin(options))
            return BatchStatus::Failed;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            lines.feed(std::string_view(bytes).substr(at, piece));
            session.runLines(lines.takeReadyLines());
        }
        lines.finish();
        return session.runToEnd();
    }
};

class FedSession : public ::testing::TestWithParam<FedCase> {};

// Pieces down to single bytes split every line end and CR LF pair somewhere; the
// outputs handed to the sinks are the bytes of a pass over the file.
TEST_P(FedSession, GivesTheReferenceFilesThroughItsSinks) {
    const std::string name = GetParam().log + ".txt";
    const std::string bytes = ReadFile(GoldenDir() / name);
    FedPass pass;
    ASSERT_EQ(pass.run(name, GetParam().utf16 ? AsUtf16(bytes) : bytes, GetParam().piece),
              BatchStatus::Finished)
        << pass.session.message();
    EXPECT_EQ(pass.events, ReadFile(GoldenDir() / (GetParam().log + ".events.txt")));
    EXPECT_EQ(pass.lifetimes, ReadFile(GoldenDir() / (GetParam().log + ".lifetimes.txt")));
    // The CSV and the figures as a session reading the file gives them.
    BatchSession fromFile;
    const std::string path = (GoldenDir() / name).string();
    ASSERT_TRUE(fromFile.openInput(path));
    test::TempDir dir;
    BatchOptions options;
    options.writeEvents = options.writeLifetimes = options.writeCsv = true;
    options.eventsPath = dir.file("events.txt");
    options.lifetimesPath = dir.file("lifetimes.txt");
    options.csvPath = dir.file("events.csv");
    ASSERT_TRUE(fromFile.begin(options));
    ASSERT_EQ(fromFile.runToEnd(), BatchStatus::Finished);
    EXPECT_EQ(pass.csv, ReadFile(options.csvPath));
    const RunResult& fed = *pass.session.result();
    const RunResult& read = *fromFile.result();
    std::string expected = StatisticsJson(read.totals, read.figures);
    expected.replace(expected.find(path), path.size(), name);
    EXPECT_EQ(StatisticsJson(fed.totals, fed.figures), expected);
}

INSTANTIATE_TEST_SUITE_P(Pieces, FedSession,
                         ::testing::Values(FedCase{"sample-crlf", 1}, FedCase{"sample-crlf", 4096},
                                           FedCase{"sample-faults-lf", 7},
                                           FedCase{"sample-faults-lf", 1 << 20},
                                           FedCase{"sample-board-replies", 3},
                                           FedCase{"sample-crlf", 1, true},
                                           FedCase{"sample-faults-lf", 4095, true}),
                         [](const auto& info) {
                             std::string name = info.param.log + "_" +
                                                std::to_string(info.param.piece) +
                                                (info.param.utf16 ? "_utf16" : "");
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

// An output handed to a sink is no file: a name that is the input's, or an existing
// folder's, neither refuses the run nor is touched.
TEST(FedSessionSinks, NeedNoFileAtTheirNames) {
    test::TempDir dir;
    FedPass pass;
    const std::string folder = dir.path().string();
    pass.session.openFeed(folder);
    BatchOptions options;
    options.writeEvents = true;
    options.eventsPath = folder;
    pass.session.setOutputSinks({pass.into(pass.events), {}, {}});
    ASSERT_TRUE(pass.session.begin(options)) << pass.session.message();
    pass.session.ownInput()->endFeed();
    EXPECT_EQ(pass.session.runToEnd(), BatchStatus::Finished);
    EXPECT_NE(pass.events.find("Events"), std::string::npos) << pass.events;
}

// A sink takes whole chunks as a file's writes do, not a call per line.
TEST(FedSessionSinks, TakeTheBytesInLargeChunks) {
    FedPass pass;
    const std::string bytes = ReadFile(GoldenDir() / "sample-faults-lf.txt");
    ASSERT_EQ(pass.run("log.txt", bytes, 4096), BatchStatus::Finished);
    EXPECT_LE(pass.chunks,
              3 + static_cast<int>((pass.events.size() + pass.lifetimes.size() + pass.csv.size()) /
                                   (1 << 19)));
}

}  // namespace
}  // namespace velk
