// velk-boardsim: the session puts replies between lines and pauses data on CD; the simulator
// moves the bytes through a real pseudo-terminal unchanged.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "GeneratedLog.h"
#include "tools/BoardSession.h"
#include "tools/BoardSimulator.h"

namespace velk::test {
namespace {

using board::BoardSession;
using board::BoardSimulator;

// Three log data lines that the tests join into logs; every expected string is built from them and
// compared byte for byte, so changing one changes what each test expects.
constexpr char kDataA[] =
    "03388491 BC 00 3D 00 00 00 3F 00 0301E553 231211.018 301207 A 07 0 +0084";
constexpr char kDataB[] =
    "03388492 00 2C 00 00 00 00 00 00 0301E553 231211.018 301207 A 07 0 +0084";
constexpr char kDataC[] =
    "0A1B2C3D A4 00 00 00 2F 00 00 00 0A000000 231214.207 301207 V 03 0 +0085";

// Everything the session sends, taking `step` bytes at a time, with `typed` handed over once
// `after` bytes have been sent.
std::string Drain(BoardSession& s, std::size_t step, std::size_t after = 0,
                  std::string_view typed = {}) {
    std::string out;
    // Nothing to type means the hand-over counts as done already, so the receive branch never
    // runs.
    bool handed = typed.empty();
    // The guard caps the drain at 100000 chunks, so a session that never runs dry cannot hang the
    // test.
    for (int guard = 0; guard < 100000; ++guard) {
        // The typed bytes go in at the first chunk boundary at or past `after`: with step 10 and
        // after 20 that is once 20 bytes are out, partway through the first line.
        if (!handed && out.size() >= after) {
            s.receive(typed);
            handed = true;
        }
        // An empty chunk ends the drain; a chunk only counts as sent once advance reports its
        // size.
        const std::string_view chunk = s.next(step);
        if (chunk.empty())
            break;
        out += chunk;
        s.advance(chunk.size());
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// The session alone.

TEST(BoardSession, ReplyWaitsForTheEndOfTheLineBeingSent) {
    const std::string log = std::string(kDataA) + "\r\n" + kDataB + "\r\n";
    BoardSession s(log);
    // The command arrives mid-line, yet the echo and reply wait for that line's CR LF;
    // logBytesSent counts log bytes only, not echoes or replies.
    const std::string out = Drain(s, 10, 20, "DC\r");
    EXPECT_EQ(out,
              std::string(kDataA) + "\r\nDC\r\r\nDC C0=3F C1=71 C2=B0 C3=04\r\n" + kDataB + "\r\n");
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(s.logBytesSent(), log.size());
}

// The line boundary is found for each of the line ends a log may have.
class LineEnds : public testing::TestWithParam<std::string> {};

TEST_P(LineEnds, ReplyGoesAfterTheWholeLineEnd) {
    const std::string& eol = GetParam();
    BoardSession s(std::string(kDataA) + eol + kDataB + eol);
    // With one byte per step the command arrives five bytes in; for each line end the reply must
    // follow all of it, never sit between CR and LF.
    const std::string out = Drain(s, 1, 5, "CE\r");
    EXPECT_EQ(out, std::string(kDataA) + eol + "CE\r\r\n" + kDataB + eol);
}

// Test names cannot hold control characters, so each byte maps to Cr or Lf, giving CrLf, Lf and
// Cr.
INSTANTIATE_TEST_SUITE_P(Eols, LineEnds, testing::Values("\r\n", "\n", "\r"), [](const auto& info) {
    std::string name;
    for (char c : info.param)
        name += c == '\r' ? "Cr" : "Lf";
    return name;
});

TEST(BoardSession, CountingOffHoldsDataLinesButNotHeaderLines) {
    BoardSession s(std::string(kDataA) + "\r\n  a header line\r\n" + kDataB + "\r\n");
    // Typed before anything is sent: the echo and reply go out, then nothing, because the first
    // log line is a data line.
    s.receive("CD\r");
    EXPECT_EQ(Drain(s, 1000), "CD\r\r\n  Counters disabled\r\n");  // before the first data line
    EXPECT_FALSE(s.counting());
    EXPECT_FALSE(s.finished());
    // Lower case is accepted; the echo shows it as CE, and the held log then flows to its end.
    s.receive("ce\r");
    EXPECT_EQ(Drain(s, 1000),
              "CE\r\r\n" + std::string(kDataA) + "\r\n  a header line\r\n" + kDataB + "\r\n");
    EXPECT_TRUE(s.counting());
    EXPECT_TRUE(s.finished());
}

TEST(BoardSession, CountingOffMidLineFinishesThatLineFirst) {
    BoardSession s(std::string(kDataA) + "\r\n  header\r\n" + kDataB + "\r\n");
    // CD arrives inside the first data line, which still finishes; the header line after it goes
    // out, while the next data line is held.
    EXPECT_EQ(Drain(s, 7, 7, "CD\r"),
              std::string(kDataA) + "\r\nCD\r\r\n  Counters disabled\r\n  header\r\n");
}

TEST(BoardSession, CommandsAreTypedWithEditingAndAnyLineEnd) {
    BoardSession s("");
    // Leading spaces are dropped, backspace and DEL erase the last character, and empty lines are
    // skipped: "sx\bT" gives ST and "Dz\x7fC\n" gives DC ended by LF.
    s.receive("  s");
    s.receive("x\bT \r\n\r\nDz\x7f");
    s.receive("C\n");
    EXPECT_EQ(Drain(s, 1000),
              "ST\r\r\n  Status: temp +24.5C  supply 4.95V  counters OK\r\n"
              "DC\r\r\nDC C0=3F C1=71 C2=B0 C3=04\r\n");
}

TEST(BoardSession, V1ReplyInCurrentFirmwareShape) {
    board::SessionOptions options;
    // The V1 rows show these settings, a 400 nS gate and veto On, rather than the defaults.
    options.settings.gateNs = 400;
    options.settings.vetoOn = true;
    BoardSession s("", options);
    s.receive("V1\r");
    const std::string out = Drain(s, 1000);
    EXPECT_EQ(out.rfind("V1\r\r\n", 0), 0u);
    for (const char* row : {
             "\r\n Run Mode       : On          CE (cnt enable), CD (cnt disable)\r\n",
             "\r\n Veto Enable    : On          VE 0 (Off),  VE 1 (On)\r\n",
             "\r\n Pipe Line Delay:   160 nS    Cmd DT  Reg T1=rDelay  Reg T2=wDelay  10nS/cnt\r\n",
             "\r\n Gate Width     :   400 nS    Cmd DC  Reg C2=LowByte Reg C3=HighByte "
             "10nS/cnt\r\n",
             "\r\n Ch3 Threshold  : 0.300 vlts\r\n",
         })
        EXPECT_NE(out.find(row), std::string::npos) << row;
    // The reply must use the current row wording, with no PipeDly label.
    EXPECT_EQ(out.find("PipeDly"), std::string::npos);
}

TEST(BoardSession, DgReportsTheLastDataLineSent) {
    board::SessionOptions options;
    // clockHz shows up as given in the CPLD freq row.
    options.clockHz = 41666661;
    BoardSession s(std::string(kDataA) + "\r\n" + kDataC + "\r\nheader\r\n" + kDataB + "\r\n",
                   options);
    const std::string first = std::string(kDataA) + "\r\n" + kDataC + "\r\n";
    // Typed three bytes into the header line, the reply follows that line and reports the last
    // data line sent (kDataC, not kDataA); kDataB comes after it.
    const std::string out = Drain(s, 1, first.size() + 3, "DG\r");
    EXPECT_NE(out.find("header\r\nDG\r\r\n"
                       "  Date+Time: 30/12/07 23:12:14\r\n"
                       "  Status:    V (invalid)\r\n"
                       "  Sats used: 3\r\n"
                       "  CPLD freq: 41666661 Hz\r\n" +
                       std::string(kDataB)),
              std::string::npos)
        << out;
}

TEST(BoardSession, DgBeforeAnyDataLineHasNoFix) {
    // With no data line sent yet, the date is all zeros and the status is invalid.
    BoardSession s("");
    s.receive("DG\r");
    EXPECT_NE(Drain(s, 1000).find("  Date+Time: 00/00/00 00:00:00\r\n  Status:    V (invalid)"),
              std::string::npos);
}

TEST(BoardSession, UnknownCommandIsOnlyEchoed) {
    BoardSession s("");
    s.receive("XY 12\r");
    // An unknown command is echoed with CR LF and gets no reply line.
    EXPECT_EQ(Drain(s, 1000), "XY 12\r\r\n");
}

TEST(BoardSession, LoopPlaysTheLogAgain) {
    board::SessionOptions options;
    options.loop = true;
    const std::string log = std::string(kDataA) + "\r\n";
    BoardSession s(log, options);
    std::string out;
    // Looping means next should never return empty; 50-byte chunks cross the joins between
    // repeats, and the ASSERT stops the loop if the session runs dry.
    while (out.size() < 3 * log.size()) {
        const std::string_view chunk = s.next(50);
        ASSERT_FALSE(chunk.empty());
        out += chunk;
        s.advance(chunk.size());
    }
    EXPECT_EQ(out, log + log + log);
    EXPECT_FALSE(s.finished());
}

// ---------------------------------------------------------------------------------------
// Through a pseudo-terminal.

class Pty : public testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        auto pair = board::OpenRawPty(&error);
        ASSERT_TRUE(pair) << error;
        // A non-blocking slave lets readSlave return when nothing is waiting instead of stalling
        // the test.
        pty_ = *pair;
        ::fcntl(pty_.slave, F_SETFL, ::fcntl(pty_.slave, F_GETFL) | O_NONBLOCK);
    }
    void TearDown() override {
        // A test that closed an end sets it to -1, so it is not closed twice.
        if (pty_.slave >= 0)
            ::close(pty_.slave);
        if (pty_.master >= 0)
            ::close(pty_.master);
    }

    // Reads what has arrived on the slave side.
    void readSlave(std::string& into) {
        char buf[65536];
        // Reads until read returns 0 or -1, which includes EAGAIN on the non-blocking slave,
        // taking all that is buffered.
        for (ssize_t n; (n = ::read(pty_.slave, buf, sizeof buf)) > 0;)
            into.append(buf, static_cast<std::size_t>(n));
    }

    // Pumps until the session is done and the slave side has read everything; `onRead`
    // may type on the slave side.
    std::string play(BoardSimulator& sim,
                     const std::function<void(const std::string&)>& onRead = {}) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int quiet = 0;
        while (std::chrono::steady_clock::now() < deadline && quiet < 50) {
            const bool more = sim.pump(std::chrono::milliseconds{2});
            const std::size_t before = got.size();
            readSlave(got);
            if (onRead)
                onRead(got);
            // quiet counts rounds in a row where pump reports nothing more and nothing new
            // arrived; 50 such rounds end the play, and the 60 s deadline catches a hang.
            quiet = !more && got.size() == before ? quiet + 1 : 0;
        }
        return got;
    }

    board::PtyPair pty_;
};

std::string QuirkyLog(std::uint64_t events) {
    loggen::Options o;
    o.events = events;
    // A fixed seed gives the same log on every run.
    o.seed = 4;
    o.quirks = loggen::kAllQuirks;  // CR CR LF echoes, prompts, spliced lines
    return GenerateLog(o);
}

TEST_F(Pty, FullSpeedBytesArriveExactly) {
    const std::string log = QuirkyLog(3000);  // several times what the pty buffers
    // The log must fill the pty buffer several times, so the simulator meets partial writes.
    ASSERT_GT(log.size(), 400'000u);
    BoardSimulator sim(pty_.master, log);
    EXPECT_EQ(play(sim), log);
    EXPECT_FALSE(sim.failed());
}

TEST_F(Pty, LimitedRateBytesArriveExactly) {
    const std::string log = QuirkyLog(200);
    board::SimulatorOptions options;
    // The rate limit spreads the bytes over time; they must still arrive unchanged.
    options.bytesPerSecond = 400'000;
    BoardSimulator sim(pty_.master, log, options);
    EXPECT_EQ(play(sim), log);
}

TEST_F(Pty, V1TypedOnTheSlaveSideGetsTheV1Reply) {
    const std::string log = QuirkyLog(300);
    BoardSimulator sim(pty_.master, log);
    bool typed = false;
    const std::string got = play(sim, [&](const std::string& sofar) {
        // Typed once, after half the log has been read; an ASSERT here only leaves the lambda.
        if (!typed && sofar.size() > log.size() / 2) {
            ASSERT_EQ(::write(pty_.slave, "V1\r", 3), 3);
            typed = true;
        }
    });
    ASSERT_TRUE(typed);
    const std::size_t at = got.find("V1\r\r\n Run Mode       : On ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(got[at - 1] == '\n') << "the reply starts a line";
    const std::size_t end = got.find(" Ch3 Threshold  : 0.300 vlts\r\n", at);
    ASSERT_NE(end, std::string::npos);
    // 30 is the length of the threshold row, CR LF included, so the reply ends with that row.
    const std::string reply = got.substr(at, end + 30 - at);
    // No options were given, so the reply shows the defaults: veto Off and a 12000 nS gate.
    EXPECT_NE(reply.find("\r\n Veto Enable    : Off         VE 0 (Off),  VE 1 (On)\r\n"),
              std::string::npos);
    EXPECT_NE(reply.find("\r\n Gate Width     : 12000 nS    Cmd DC"), std::string::npos);
    // Cutting the reply out must leave the log exactly as it was.
    EXPECT_EQ(got.substr(0, at) + got.substr(at + reply.size()), log)
        << "the log around the reply is unchanged";
}

TEST_F(Pty, NothingIsSentWhileTheSlaveSideIsClosed) {
    const std::string log = QuirkyLog(50);
    BoardSimulator sim(pty_.master, log);
    ::close(pty_.slave);
    pty_.slave = -1;
    // With no reader on the slave, pumping sends no log bytes.
    for (int i = 0; i < 5; ++i)
        sim.pump(std::chrono::milliseconds{1});
    EXPECT_FALSE(sim.peerConnected());
    EXPECT_EQ(sim.session().logBytesSent(), 0u);

    // Reopening the slave path reconnects, and the whole log then arrives from its start.
    pty_.slave = ::open(pty_.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(pty_.slave, 0);
    EXPECT_EQ(play(sim), log);
    EXPECT_TRUE(sim.peerConnected());
}

}  // namespace
}  // namespace velk::test
