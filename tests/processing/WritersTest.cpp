/*
 * Checks the exact text the output writers produce: zoned print lines, the event line, lifetime
 * lines with their heading, and how a failed write is reported. Expected text is built with Zoned,
 * which places each item at the start of a 14-column zone and ends the line with CRLF. The fixture
 * opens files in a temporary directory, fills an AnalysisState, calls the writer and then closes
 * every file before reading it back.
 */
#include <gtest/gtest.h>

#include "OutputWriters.h"
#include "TestSupport.h"

namespace velk {
namespace {

// Items placed at the starts of 14-column print zones.
std::string Zoned(std::initializer_list<std::string> items) {
    std::string line;
    for (const std::string& item : items) {
        // Pads the line up to the next multiple of 14: a 4-character line grows to 14, a
        // 14-character line stays at 14, and an empty line stays at 0, so the first item starts at
        // column 0.
        line.resize((line.size() + 13) / 14 * 14, ' ');
        line += item;
    }
    return line + "\r\n";
}

TEST(PrintList, NumbersFlagsAndZones) {
    PrintList line;
    line.number(12).nextZone().number(-5).nextZone().number(0).nextZone().flag(true).nextZone();
    line.flag(false).endLine();
    // Numbers carry a sign position and a trailing space (" 12 ", "-5 ", " 0 "), while flags print
    // as True or False with no padding.
    EXPECT_EQ(line.str(), Zoned({" 12 ", "-5 ", " 0 ", "True", "False"}));
}

TEST(PrintList, AnItemThatFillsOrOverrunsItsZoneMovesTheNextOn) {
    PrintList line;
    line.text(std::string(14, 'x')).nextZone().text("a").nextZone();
    line.text(std::string(20, 'y')).nextZone().text("b").endLine();
    const std::string& s = line.str();
    EXPECT_EQ(s.substr(14, 1), "a");
    // The 20-character item starts at 28 and ends at 48, so the next free zone start is 56, not
    // 42.
    EXPECT_EQ(s.substr(28, 20), std::string(20, 'y'));
    EXPECT_EQ(s.substr(56, 1), "b");
}

struct WriterFixture : ::testing::Test {
    test::TempDir dir;
    AnalysisState state;
    OutputWriters writers;

    std::string lifetimes() {
        // Closing first matters because text still buffered in a writer would be missing from what
        // ReadFile sees.
        writers.closeAll();
        return test::ReadFile(dir.path() / "life.txt");
    }
    void openLifetimes(int min, int max) {
        ASSERT_TRUE(writers.lifetimesFile().open(dir.file("life.txt")));
        state.MinLifetime = min;
        state.MaxLifetime = max;
    }
    void setEvent(std::array<int, 4> risingNs, std::array<bool, 4> trig) {
        for (int n = 1; n <= 4; ++n) {
            // The arrays are zero-based, but the event's channel fields are read from index 1 to
            // 4.
            state.LastEvent.ChRisingNs[n] = risingNs[n - 1];
            state.LastEvent.ChTrig[n] = trig[n - 1];
        }
        // These fixed UTC and clock values are repeated at the end of every expected lifetime
        // line.
        state.LastEvent.UTCTime.assign("235914.455");
        state.LastEvent.EventClock = 2964561867;
    }
};

TEST_F(WriterFixture, EventLineLayout) {
    ASSERT_TRUE(writers.eventsFile().open(dir.file("events.txt")));
    state.LastEvent.Seconds = 0;
    state.LastEvent.NanoSeconds = 960;
    state.LastEvent.ChTrig[1] = true;
    state.LastEvent.ChRisingTime[1] = 12;
    state.LastEvent.ChTOT[1] = 30;
    state.LastEvent.ChTOT[2] = -5;
    writers.WriteEventLine(state);
    writers.closeAll();
    const std::string line = test::ReadFile(dir.path() / "events.txt");
    EXPECT_EQ(state.EventsWritten, 1);
    EXPECT_EQ(line.substr(0, 3), " 1 ");
    EXPECT_EQ(line.substr(14, 3), " 0 ");
    EXPECT_EQ(line.substr(28, 5), " 960 ");
    EXPECT_EQ(line.substr(42, 4), "True");
    EXPECT_EQ(line.substr(56, 4), " 12 ");
    EXPECT_EQ(line.substr(70, 4), " 30 ");
    EXPECT_EQ(line.substr(84, 5), "False");
    EXPECT_EQ(line.substr(112, 3), "-5 ");
    // The last item, " 0 ", starts at column 196 (fourteen 14-column zones), so the line is that
    // item's 3 characters past 196 plus CRLF.
    EXPECT_EQ(line.size(), 196 + 3 + 2u);
    EXPECT_EQ(line.substr(line.size() - 5), " 0 \r\n");
}

TEST_F(WriterFixture, PairSearchWorkedExample) {
    openLifetimes(200, 10000);
    setEvent({0, 500, 600, 0}, {true, true, true, true});
    writers.WriteLifetimeLines(state);
    // With limits of 200 to 10000 and all four channels triggered, these rising times are expected
    // to give exactly three lines, numbered 1 to 3.
    EXPECT_EQ(state.LifetimesWritten, 3);
    EXPECT_EQ(lifetimes(), Zoned({" 1 ", " 500 ", "235914.455", " 2964561867 "}) +
                               Zoned({" 2 ", " 500 ", "235914.455", " 2964561867 "}) +
                               Zoned({" 3 ", " 600 ", "235914.455", " 2964561867 "}));
}

TEST_F(WriterFixture, LimitsAreInclusiveAndUntriggeredChannelsIgnored) {
    struct Case {
        int min, max;
        std::array<int, 4> ns;
        std::array<bool, 4> trig;
        int lines;
    };
    // The first two cases show that both limits are inclusive: 200 and 500 count with limits
    // 200..500 but not with 201..499. A minimum above the maximum gives nothing, and so does a
    // lone triggered channel.
    for (const Case& k : {Case{200, 500, {0, 200, 700, 0}, {1, 1, 1, 0}, 2},
                          Case{201, 499, {0, 200, 700, 0}, {1, 1, 1, 0}, 0},
                          Case{500, 200, {0, 300, 0, 0}, {1, 1, 0, 0}, 0},
                          Case{0, 10, {0, 300, 900, 0}, {1, 1, 1, 0}, 3},
                          Case{200, 10000, {0, 500, 0, 0}, {0, 0, 0, 0}, 0},
                          Case{200, 10000, {0, 500, 0, 0}, {1, 0, 0, 0}, 0}}) {
        AnalysisState fresh;
        // Without a fresh state each case would carry over LifetimesWritten and event values from
        // the case before it.
        state = fresh;
        openLifetimes(k.min, k.max);
        setEvent(k.ns, k.trig);
        writers.WriteLifetimeLines(state);
        EXPECT_EQ(state.LifetimesWritten, k.lines) << k.min << " " << k.max;
    }
}

TEST_F(WriterFixture, HeadingsAndClosedFiles) {
    state.InputPath = "run 1.txt";
    openLifetimes(200, 10000);
    writers.WriteLifetimesHeading(state);
    writers.WriteEventLine(state);  // the events file is not open: nothing, no count
    EXPECT_EQ(state.EventsWritten, 0);
    const std::string heading = lifetimes();
    // The heading opens with a quoted title line, a quoted input-path line and a blank line.
    const std::string start = " \"Lifetimes File \"\r\n \"Input File: run 1.txt\"\r\n\r\n";
    EXPECT_EQ(heading.substr(0, start.size()), start);
    EXPECT_NE(heading.find(" \"Lifetimes from  200 to: 10000 \"\r\n"), std::string::npos);
    EXPECT_NE(heading.find(Zoned({" Recno", "Lifetime(ns)", "UTCTime", "FPGAClock"})),
              std::string::npos);
    EXPECT_NE(heading.find(" " + std::string(48, '-') + "\r\n"), std::string::npos);
}

TEST(OutputFile, AFullDiskIsAFailureNotASuccess) {
    OutputFile file;
    // On Linux, /dev/full opens normally but every write to it fails with a no-space error.
    ASSERT_TRUE(file.open("/dev/full"));
    file.write("some bytes\r\n");
    // The failure is expected to show up at flush, to stay visible through failed(), and to name
    // the path in its message.
    EXPECT_FALSE(file.flush());
    EXPECT_TRUE(file.failed());
    EXPECT_NE(file.error().find("/dev/full"), std::string::npos);
}

}  // namespace
}  // namespace velk
