/*
 * Checks the layout of output lines in 14-column print zones. PrintList serves as the reference
 * layout; ZonedLine must lay out the same bytes into a raw buffer; and OutputWriters writes event
 * lines, lifetime lines and the lifetimes heading through OutputFile. Fixed examples pin the exact
 * columns. Seeded random rounds compare the writers against PrintList, and the lifetime pair
 * search against a plain loop. WriterFixture supplies a temporary folder, a state and writers, and
 * lifetimes() closes every file before reading.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "batch/OutputWriters.h"
#include "batch/ZonedLine.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

// Items placed at the starts of 14-column print zones.
std::string Zoned(std::initializer_list<std::string> items) {
    std::string line;
    for (const std::string& item : items) {
        // The length rounds up to the next multiple of 14: 0 stays 0, 3 becomes 14 and 14 stays
        // 14. An item that exactly fills its zone is therefore followed directly by the next one.
        line.resize((line.size() + 13) / 14 * 14, ' ');
        line += item;
    }
    return line + "\r\n";
}

TEST(PrintList, NumbersFlagsAndZones) {
    PrintList line;
    line.number(12).nextZone().number(-5).nextZone().number(0).nextZone().flag(true).nextZone();
    line.flag(false).endLine();
    // Numbers carry a trailing space, and non-negative numbers also a leading one where a minus
    // sign would go. Flags print as True or False.
    EXPECT_EQ(line.str(), Zoned({" 12 ", "-5 ", " 0 ", "True", "False"}));
}

TEST(PrintList, AnItemThatFillsOrOverrunsItsZoneMovesTheNextOn) {
    PrintList line;
    line.text(std::string(14, 'x')).nextZone().text("a").nextZone();
    line.text(std::string(20, 'y')).nextZone().text("b").endLine();
    const std::string& s = line.str();
    EXPECT_EQ(s.substr(14, 1), "a");
    // Twenty characters from column 28 overrun the zone that ends at 41, so "b" moves on to the
    // next zone start, 56, instead of 42.
    EXPECT_EQ(s.substr(28, 20), std::string(20, 'y'));
    EXPECT_EQ(s.substr(56, 1), "b");
}

struct WriterFixture : ::testing::Test {
    test::TempDir dir;
    AnalysisState state;
    OutputWriters writers;

    std::string lifetimes() {
        // Closing first puts the buffered lifetime lines on disk before the file is read.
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
            // The event arrays are indexed by channel 1 to 4, while the arrays passed in start at
            // 0.
            state.LastEvent.ChRisingNs[n] = risingNs[n - 1];
            state.LastEvent.ChTrig[n] = trig[n - 1];
        }
        state.LastEvent.UTCTime.assign("235914.455");
        // A fixed time and clock make every lifetime line end the same way.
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
    // The record number is raised before the line is written, so the first line starts with 1.
    EXPECT_EQ(state.EventsWritten, 1);
    EXPECT_EQ(line.substr(0, 3), " 1 ");
    EXPECT_EQ(line.substr(14, 3), " 0 ");
    EXPECT_EQ(line.substr(28, 5), " 960 ");
    EXPECT_EQ(line.substr(42, 4), "True");
    EXPECT_EQ(line.substr(56, 4), " 12 ");
    EXPECT_EQ(line.substr(70, 4), " 30 ");
    EXPECT_EQ(line.substr(84, 5), "False");
    // Zone 8 at column 112 holds channel 2's TOT: the three leading items are followed by trigger,
    // rising time and TOT for each channel.
    EXPECT_EQ(line.substr(112, 3), "-5 ");
    // Fifteen items: fourteen fill whole zones (196 columns), then the last " 0 " and CR LF.
    EXPECT_EQ(line.size(), 196 + 3 + 2u);
    EXPECT_EQ(line.substr(line.size() - 5), " 0 \r\n");
}

TEST_F(WriterFixture, PairSearchWorkedExample) {
    openLifetimes(200, 10000);
    // Traced: channel 1 finds channel 2 at 500; channel 2 skips 0 and 100, then finds channel 4 at
    // 500. Channel 3 finds channel 4 at 600, and channel 4, paired only with itself, gives 0,
    // below 200. That makes three lines.
    setEvent({0, 500, 600, 0}, {true, true, true, true});
    writers.WriteLifetimeLines(state);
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
    // In turn: 200 and 500 match at the inclusive limits, giving 2 lines; 201 to 499 match
    // neither; a minimum above the maximum matches nothing; limits of 0 to 10 let each of the
    // three triggered channels pair with itself at 0; no triggers gives nothing; and a lone
    // channel gives only 0, below 200.
    for (const Case& k : {Case{200, 500, {0, 200, 700, 0}, {1, 1, 1, 0}, 2},
                          Case{201, 499, {0, 200, 700, 0}, {1, 1, 1, 0}, 0},
                          Case{500, 200, {0, 300, 0, 0}, {1, 1, 0, 0}, 0},
                          Case{0, 10, {0, 300, 900, 0}, {1, 1, 1, 0}, 3},
                          Case{200, 10000, {0, 500, 0, 0}, {0, 0, 0, 0}, 0},
                          Case{200, 10000, {0, 500, 0, 0}, {1, 0, 0, 0}, 0}}) {
        AnalysisState fresh;
        // Each case starts from a fresh state and reopens the lifetimes file, so counts from
        // earlier cases do not carry over.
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
    // The existing comment holds here: with the events file closed, WriteEventLine neither writes
    // nor raises EventsWritten.
    writers.WriteEventLine(state);  // the events file is not open: nothing, no count
    EXPECT_EQ(state.EventsWritten, 0);
    const std::string heading = lifetimes();
    const std::string start = " \"Lifetimes File \"\r\n \"Input File: run 1.txt\"\r\n\r\n";
    EXPECT_EQ(heading.substr(0, start.size()), start);
    // The limits appear in the heading with the same number spacing as data items.
    EXPECT_NE(heading.find(" \"Lifetimes from  200 to: 10000 \"\r\n"), std::string::npos);
    EXPECT_NE(heading.find(Zoned({" Recno", "Lifetime(ns)", "UTCTime", "FPGAClock"})),
              std::string::npos);
    EXPECT_NE(heading.find(" " + std::string(48, '-') + "\r\n"), std::string::npos);
}

TEST(OutputFile, AFullDiskIsAFailureNotASuccess) {
    OutputFile file;
    ASSERT_TRUE(file.open("/dev/full"));
    file.write("some bytes\r\n");
    // A few bytes stay in the buffer, so it is flush that must report the failed write.
    EXPECT_FALSE(file.flush());
    EXPECT_TRUE(file.failed());
    EXPECT_NE(file.error().find("/dev/full"), std::string::npos);
}

TEST(ZonedLine, DigitsAsToCharsWritesThem) {
    std::vector<std::uint64_t> values = {0, std::numeric_limits<std::uint64_t>::max()};
    // The bound keeps p × 10 − 1 within uint64, so every power of ten up to 10^18 is covered,
    // together with its neighbours.
    for (std::uint64_t p = 1; p <= std::numeric_limits<std::uint64_t>::max() / 10; p *= 10) {
        for (std::uint64_t v : {p - 1, p, p + 1, p * 10 - 1})
            values.push_back(v);
    }
    for (int bit = 0; bit < 64; ++bit) {
        const std::uint64_t p = std::uint64_t{1} << bit;
        for (std::uint64_t v : {p - 1, p, p + 1})
            values.push_back(v);
    }
    for (std::uint64_t v : values) {
        char expected[24];
        const auto result = std::to_chars(expected, expected + sizeof expected, v);
        char written[24];
        // WriteDigits returns the end of what it wrote; 24 bytes exceed the 20 digits the largest
        // value needs.
        char* end = detail::WriteDigits(written, v);
        EXPECT_EQ(std::string(written, end), std::string(expected, result.ptr));
    }
}

// Random items, zone steps and line ends laid out both ways give the same bytes.
TEST(ZonedLine, LaysOutLinesAsPrintListDoes) {
    // A fixed seed makes any failing round repeat.
    std::mt19937_64 random(5);
    const std::int64_t extremes[] = {0, -1, std::numeric_limits<std::int64_t>::min(),
                                     std::numeric_limits<std::int64_t>::max(), 9999999999999};
    for (int round = 0; round < 200; ++round) {
        PrintList expected;
        std::vector<char> buffer(64 * ZonedLine::RoomFor(1));
        ZonedLine line(buffer.data());
        for (int item = 0; item < 30; ++item) {
            switch (random() % 6) {
                case 0: {
                    const std::string text(random() % 32, 'x');
                    expected.text(text);
                    line.text(text);
                    break;
                }
                case 1: {
                    const bool flag = random() % 2;
                    expected.flag(flag);
                    line.flag(flag);
                    break;
                }
                case 2: {
                    const std::int64_t v = extremes[random() % 5];
                    expected.number(v);
                    line.number(v);
                    break;
                }
                default: {
                    // Any width of number, either sign.
                    const std::int64_t v =
                        static_cast<std::int64_t>((random() >> 1) >> (random() % 63));
                    const std::int64_t value = random() % 2 ? v : -v;
                    expected.number(value);
                    line.number(value);
                    break;
                }
            }
            // Every seventh item ends a line; otherwise three items in four step to the next zone,
            // and the rest run straight on.
            if (item % 7 == 6) {
                expected.endLine();
                line.endLine();
            } else if (random() % 4 != 0) {
                expected.nextZone();
                line.nextZone();
            }
        }
        expected.endLine();
        line.endLine();
        ASSERT_EQ(std::string(buffer.data(), line.end()), expected.str());
    }
}

// The event line as PrintList builds it.
std::string EventLineByPrintList(const AnalysisState& state) {
    const EventRecord& event = state.LastEvent;
    PrintList line;
    // This reads EventsWritten after WriteEventLine has raised it, so it matches the record number
    // that was written.
    line.number(state.EventsWritten).nextZone();
    line.number(event.Seconds).nextZone();
    line.number(event.NanoSeconds);
    for (int n = 1; n <= 4; ++n) {
        line.nextZone().flag(event.ChTrig[n]);
        line.nextZone().number(event.ChRisingTime[n]);
        line.nextZone().number(event.ChTOT[n]);
    }
    line.endLine();
    return line.str();
}

TEST_F(WriterFixture, EventLinesOfAnyValuesAreLaidOutByThePrintZones) {
    ASSERT_TRUE(writers.eventsFile().open(dir.file("events.txt")));
    std::mt19937_64 random(3);
    std::string expected;
    const std::int64_t wide[] = {999999999999,
                                 1000000000000,
                                 -999999999999,
                                 -1000000000000,
                                 std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max()};
    for (int round = 0; round < 300; ++round) {
        EventRecord& event = state.LastEvent;
        event.Seconds = static_cast<std::int64_t>(random() % 200000) - 1000;
        event.NanoSeconds = static_cast<std::int64_t>(random() % 1000000000);
        for (int n = 1; n <= 4; ++n) {
            event.ChTrig[n] = random() % 2;
            // Shifting by 32 to 63 bits leaves between 1 and 32 random bits, so rising times of
            // every width appear.
            event.ChRisingTime[n] = static_cast<std::int32_t>(random() >> (32 + random() % 32));
            event.ChTOT[n] = static_cast<std::int32_t>(random() % 100) - 50;
        }
        if (round % 10 == 0) {
            // Values too wide for their zones push the items after them on.
            event.ChRisingTime[1 + round % 4] = std::numeric_limits<std::int32_t>::min();
            (round % 20 ? event.NanoSeconds : event.Seconds) = wide[(round / 10) % 6];
        }
        if (round == 150)
            state.EventsWritten = 999999999998;  // the record number grows past its zone
        writers.WriteEventLine(state);
        expected += EventLineByPrintList(state);
    }
    writers.closeAll();
    EXPECT_EQ(test::ReadFile(dir.path() / "events.txt"), expected);
}

// The pair search written out plainly: for each triggered channel, the first
// triggered channel from it on whose lifetime lies within the limits.
struct LifetimeResult {
    // −1 means no difference was examined.
    std::int64_t lines = 0;
    std::int64_t lastNs = -1;
};

LifetimeResult SearchPairsPlainly(const EventRecord& event, int min, int max) {
    LifetimeResult result;
    for (int i = 1; i <= 4; ++i) {
        // j starts at i, so every channel pairs with itself at a difference of 0. An untriggered
        // channel i is skipped by the loop condition.
        for (int j = i; j <= 4 && event.ChTrig[i]; ++j) {
            if (!event.ChTrig[j])
                continue;
            // lastNs keeps the last difference examined even when it lies outside the limits, to
            // match state.LifetimeNs.
            result.lastNs = std::abs(event.ChRisingNs[i] - event.ChRisingNs[j]);
            if (min <= result.lastNs && result.lastNs <= max) {
                ++result.lines;
                break;
            }
        }
    }
    return result;
}

TEST_F(WriterFixture, PairSearchOnRandomEvents) {
    std::mt19937 random(9);
    std::int64_t lines = 0;
    for (int round = 0; round < 3000; ++round) {
        // Every third round starts at 0; the other rounds may have a negative minimum.
        const int min = round % 3 == 0 ? 0 : static_cast<int>(random() % 400) - 50;
        const int max = min + static_cast<int>(random() % 3000);
        // The file is opened once, on the first round; later rounds only change the limits.
        if (round == 0)
            openLifetimes(min, max);
        state.MinLifetime = min;
        state.MaxLifetime = max;
        std::array<int, 4> ns;
        std::array<bool, 4> trig;
        for (int n = 0; n < 4; ++n) {
            // Odd rounds keep the rising times within 150 ns of each other, so differences often
            // fall inside the limits.
            ns[n] = static_cast<int>(random() % (round % 2 ? 150 : 5000)) - 20;
            trig[n] = random() % 3 != 0;
        }
        setEvent(ns, trig);
        // The reset makes LifetimeNs reflect only this event's search.
        state.LifetimeNs = -1;
        const LifetimeResult expected = SearchPairsPlainly(state.LastEvent, min, max);
        const std::int64_t before = state.LifetimesWritten;
        writers.WriteLifetimeLines(state);
        ASSERT_EQ(state.LifetimesWritten - before, expected.lines) << round;
        ASSERT_EQ(state.LifetimeNs, expected.lastNs) << round;
        lines += expected.lines;
    }
    const std::string text = lifetimes();
    // No heading is written here, so the file has exactly one line end per lifetime line.
    EXPECT_EQ(static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n')), lines);
    // This guards against random cases that would produce almost no lines and so test little.
    EXPECT_GT(lines, 100);
}

TEST(OutputFile, WritesOfAnySizeKeepTheirBytesInOrder) {
    test::TempDir dir;
    OutputFile file;
    ASSERT_TRUE(file.open(dir.file("out.txt")));
    std::string expected;
    for (std::size_t size : {std::size_t{10}, std::size_t{3} << 20, std::size_t{5000},
                             std::size_t{1} << 18, std::size_t{1}}) {
        // Sizes from one byte to 3 MiB, each followed by a partly used reservation, must come out
        // in the order they were written.
        std::string bytes(size, static_cast<char>('a' + expected.size() % 26));
        file.write(bytes);
        expected += bytes;
        char* room = file.reserve(300);
        std::memset(room, 'z', 300);
        file.commit(room + 123);
        expected += std::string(123, 'z');
    }
    ASSERT_TRUE(file.close());
    EXPECT_EQ(test::ReadFile(dir.path() / "out.txt"), expected);
}

}  // namespace
}  // namespace velk
