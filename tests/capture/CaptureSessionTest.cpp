/*
 * Tests CaptureSession against a test board. The fixture makes a temporary folder, the board
 * inside it and a session, and options point at the board and run.txt with short reconnect and
 * command gaps. playAndRecord plays bytes from another thread while this one waits until the
 * session has counted them. The tests check that the log holds exactly the bytes the board sent,
 * and that the live figures match a batch pass over the finished file. Further tests cover
 * stopping with bytes still waiting, unplugging, commands and terminal lines. The rest cover
 * refusal of an existing log, the silence warning, empty logs, appending under an earlier setup, a
 * port that cannot be opened and splitting at UTC midnight.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <QFileInfo>
#include <QTimeZone>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "batch/BatchRun.h"
#include "batch/OutputWriters.h"
#include "capture/CaptureSession.h"
#include "engine/RecordReader.h"
#include "support/PtyBoard.h"
#include "support/QtWait.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

namespace velk {
namespace {

using namespace std::chrono_literals;
using test::WaitFor;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Reads the reference log name.txt from the golden folder.
std::string Golden(const std::string& name) {
    return test::ReadFile(test::GoldenDir() / (name + ".txt"));
}

// A batch pass over a file, as velk-batch makes it.
AnalysisState BatchOverFile(const std::string& path) {
    AnalysisState state;
    RecordReader reader;
    // EXPECT rather than ASSERT, because the function returns a value.
    EXPECT_TRUE(reader.open(path));
    state.Input = &reader;
    OutputWriters writers;
    BatchRun run(state, writers);
    EXPECT_TRUE(run.begin({}));
    EXPECT_EQ(run.runToEnd(), BatchStatus::Finished);
    // Input points at the local reader; it is cleared with Output so that the returned copy holds
    // no pointer to objects that end here.
    state.Input = nullptr;
    state.Output = nullptr;
    return state;
}

// The figures that the live pass and a batch pass over the captured file share.
void ExpectBatchFigures(const CaptureSession& session, const std::string& path) {
    // The batch pass runs on the finished file, so call this only after stop().
    const AnalysisState batch = BatchOverFile(path);
    const LiveSnapshot live = session.figures().snapshot();
    EXPECT_EQ(live.lines, batch.RecordsRead);
    EXPECT_EQ(live.dataLines, batch.Counters.DataLines);
    EXPECT_EQ(live.events, batch.Counters.EventsTotal);
    // Channels are counted from 1 to kChannels.
    for (int n = 1; n <= kChannels; ++n)
        EXPECT_EQ(live.triggers[n].count, batch.Counters.ChTriggerCount[n]) << "channel " << n;
    // The whole counter set must also match; the field checks above give readable failures first.
    EXPECT_TRUE(session.figures().state().Counters == batch.Counters);
}

class CaptureTest : public ::testing::Test {
  protected:
    // dir_ is declared before board_, so the folder exists when the board is made inside it;
    // reordering the members would break this.
    CaptureTest() : board_(dir_.path() / "ttyBOARD") {}

    CaptureOptions options() const {
        CaptureOptions o;
        o.serial.portName = Q(board_.path());
        o.logPath = Q(logPath());
        // Short intervals keep the reconnect and command tests fast.
        o.reconnectInterval = 20ms;
        o.commandGap = 10ms;
        return o;
    }
    std::string logPath() const { return dir_.file("run.txt"); }
    std::string captured() const { return test::ReadFile(logPath()); }

    // Plays bytes into the board on another thread while this one runs the
    // session, until every byte is recorded.
    void playAndRecord(const std::string& bytes, double bytesPerSecond = 0) {
        // The target counts from what is already recorded, so several calls in one test add up.
        const qint64 target = session_.bytesRecorded() + static_cast<qint64>(bytes.size());
        auto playing = std::async(std::launch::async, [&] { board_.play(bytes, bytesPerSecond); });
        // Waits both for the playing thread to finish and for the session to count every byte;
        // get() then passes on any exception thrown while playing.
        EXPECT_TRUE(WaitFor([&] {
            return playing.wait_for(0s) == std::future_status::ready &&
                   session_.bytesRecorded() >= target;
        }));
        // The lambda captures by reference, which holds because get() is reached before this
        // function returns.
        playing.get();
    }

    test::TempDir dir_;
    test::PtyBoard board_;
    CaptureSession session_;
};

struct RecordingCase {
    std::string name;
    std::string log;
    double bytesPerSecond;  // 0: as fast as the capture takes them

    friend void PrintTo(const RecordingCase& c, std::ostream* os) { *os << c.name; }
};

class Recording : public CaptureTest, public ::testing::WithParamInterface<RecordingCase> {};

TEST_P(Recording, EveryByteAsSentAndTheFiguresOfABatchPass) {
    const std::string log = Golden(GetParam().log);
    ASSERT_TRUE(session_.start(options())) << session_.errorString().toStdString();
    playAndRecord(log, GetParam().bytesPerSecond);
    session_.stop();
    EXPECT_EQ(session_.state(), CaptureSession::State::Stopped);
    EXPECT_EQ(session_.bytesRecorded(), static_cast<qint64>(log.size()));
    // EXPECT_TRUE keeps a failure from printing both whole logs.
    EXPECT_TRUE(captured() == log);
    ExpectBatchFigures(session_, logPath());
}

// 11520 bytes per second is the pace of 115200 baud at ten bits a byte; 0 plays as fast as the
// capture takes them.
INSTANTIATE_TEST_SUITE_P(
    ReferenceLogs, Recording,
    ::testing::Values(RecordingCase{"board_replies_at_11520_bytes_per_s", "sample-board-replies",
                                    11520},
                      RecordingCase{"board_replies_full_speed", "sample-board-replies", 0},
                      RecordingCase{"crlf_full_speed", "sample-crlf", 0},
                      RecordingCase{"faults_lf_full_speed", "sample-faults-lf", 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(CaptureTest, StopTakesTheBytesStillWaitingInThePort) {
    const std::string log = Golden("sample-crlf");
    // Ends inside a line, and fits the terminal's input buffer, so that all of it
    // can be seen waiting at the port.
    const std::string sent = log.substr(0, log.find('\n', 3000) + 20);
    ASSERT_LT(sent.size(), 4000u);
    ASSERT_TRUE(session_.start(options()));
    // Written while the event loop does not run: nothing has been read when stop() comes.
    board_.write(sent);
    // Every byte is waiting at the port, so none has been read and stop() itself must take them
    // all into the file.
    ASSERT_TRUE(test::WaitUntil([&] { return board_.waitingAtPort() == sent.size(); }, 10s));
    session_.stop();
    EXPECT_TRUE(captured() == sent);
}

TEST_F(CaptureTest, UnpluggedBoardIsReportedAndRecordingGoesOnWhenItIsBack) {
    int losses = 0;
    int reconnects = 0;
    QObject::connect(&session_, &CaptureSession::portLost, [&] { ++losses; });
    QObject::connect(&session_, &CaptureSession::reconnected, [&] { ++reconnects; });
    const std::string log = Golden("sample-crlf");
    // Cuts 30 bytes past the first line end after the middle, so the unplug splits a line.
    const std::size_t cut = log.find('\n', log.size() / 2) + 30;  // inside a data line
    const std::string before = log.substr(0, cut);
    const std::string after = log.substr(cut);

    ASSERT_TRUE(session_.start(options()));
    playAndRecord(before);
    board_.unplug();
    ASSERT_TRUE(WaitFor([&] { return losses == 1; }, 10s));
    EXPECT_EQ(session_.state(), CaptureSession::State::PortLost);
    // While the device is away, the capture keeps trying it without a fault.
    WaitFor([] { return false; }, 200ms);
    EXPECT_EQ(session_.state(), CaptureSession::State::PortLost);
    EXPECT_EQ(reconnects, 0);

    board_.plugIn();
    ASSERT_TRUE(WaitFor([&] { return reconnects == 1; }, 10s));
    EXPECT_EQ(session_.state(), CaptureSession::State::Recording);
    playAndRecord(after);
    session_.stop();

    EXPECT_EQ(losses, 1);
    EXPECT_EQ(session_.portLosses(), 1);
    // Nothing is lost or doubled around the unplug.
    EXPECT_TRUE(captured() == before + after);
    // The line split at the unplug is counted once, as the batch pass counts it.
    ExpectBatchFigures(session_, logPath());
}

TEST_F(CaptureTest, CommandsReachTheBoardEachEndingWithCr) {
    CaptureOptions o = options();
    o.commands = {QStringLiteral("V1"), QStringLiteral("DG")};
    QString sent;
    QObject::connect(&session_, &CaptureSession::commandSent,
                     [&](const QString& command) { sent += command + QLatin1Char(';'); });
    ASSERT_TRUE(session_.start(o));
    // The board gets "ST\r" and commandSent reports "ST": the typed CR LF is dropped and one CR
    // added.
    EXPECT_TRUE(session_.sendCommand(QStringLiteral("ST\r\n")));  // a line end typed along
    ASSERT_TRUE(WaitFor([&] { return sent == QStringLiteral("V1;DG;ST;"); }, 10s));
    // Nine bytes: the two commands from the options in order, then the one sent by hand.
    EXPECT_EQ(ReadWhileEventLoopRuns(board_, 9), "V1\rDG\rST\r");
    session_.stop();
    // After stop, sending fails.
    EXPECT_FALSE(session_.sendCommand(QStringLiteral("CE")));
    // Nothing the board did not send is in the log.
    EXPECT_EQ(captured(), "");
}

TEST_F(CaptureTest, TerminalLinesAreTheBoardsLines) {
    QStringList lines;
    QObject::connect(&session_, &CaptureSession::linesReceived,
                     [&](const QStringList& more) { lines += more; });
    ASSERT_TRUE(session_.start(options()));
    // CR CR LF gives a blank line, and "partial" has no end, so it is not reported.
    playAndRecord("V1\r\r\n  Run Mode       :Off\r\npartial");
    session_.stop();
    EXPECT_EQ(lines, QStringList({"V1", "", "  Run Mode       :Off"}));
}

TEST_F(CaptureTest, AnExistingLogIsRefusedBeforeThePortIsOpened) {
    test::WriteFile(logPath(), "earlier run\r\n");
    EXPECT_FALSE(session_.start(options()));
    EXPECT_NE(session_.errorString().indexOf(QStringLiteral("already exists")), -1);
    // A refused start leaves the session Idle and the file as it was.
    EXPECT_EQ(session_.state(), CaptureSession::State::Idle);
    EXPECT_EQ(captured(), "earlier run\r\n");

    CaptureOptions appending = options();
    appending.append = true;
    ASSERT_TRUE(session_.start(appending));
    playAndRecord("DG\r\n");
    session_.stop();
    EXPECT_EQ(captured(), "earlier run\r\nDG\r\n");
}

// A port with no board on it looks like a quiet board; the session says what to check.
TEST_F(CaptureTest, ASilentPortIsToldAfterAWhile) {
    CaptureOptions o = options();
    o.silenceWarning = 50ms;
    QStringList said;
    QObject::connect(&session_, &CaptureSession::statusMessage,
                     [&](const QString& text) { said << text; });
    ASSERT_TRUE(session_.start(o));
    // The message goes on with the elapsed seconds between "for " and "s:".
    const QString warning = QStringLiteral("No data from %1 for ").arg(o.serial.portName);
    EXPECT_TRUE(WaitFor([&] { return said.last().startsWith(warning); }, 10s));
    EXPECT_TRUE(said.last().endsWith(
        QStringLiteral("s: is the board on this port, powered, and at 115200 baud?")))
        << said.last().toStdString();
    session_.stop();
}

struct EmptyCaptureCase {
    std::string name;
    bool removeEmpty;   // the option asked for
    bool existed;       // the file was there before the capture
    std::string bytes;  // what the board sends
    bool fileRemains;

    friend void PrintTo(const EmptyCaptureCase& c, std::ostream* os) { *os << c.name; }
};

class EmptyCapture : public CaptureTest, public ::testing::WithParamInterface<EmptyCaptureCase> {};

// A capture that received nothing leaves no empty file of its own making; a file
// that was there before stays, empty or not.
TEST_P(EmptyCapture, LeavesOnlyFilesWorthKeeping) {
    const EmptyCaptureCase& c = GetParam();
    if (c.existed)
        test::WriteFile(logPath(), "");
    CaptureOptions o = options();
    // An existing file would be refused without append.
    o.append = c.existed;
    o.removeEmptyLog = c.removeEmpty;
    ASSERT_TRUE(session_.start(o));
    if (!c.bytes.empty())
        playAndRecord(c.bytes);
    session_.stop();
    EXPECT_EQ(std::filesystem::exists(logPath()), c.fileRemains);
    if (c.fileRemains) {
        EXPECT_EQ(captured(), c.bytes);
    }
}

// Only a file the capture made, that received nothing and was asked to be removed, is gone.
INSTANTIATE_TEST_SUITE_P(
    Captures, EmptyCapture,
    ::testing::Values(EmptyCaptureCase{"NewFileNothingReceived", true, false, "", false},
                      EmptyCaptureCase{"NewFileWithALine", true, false, "DG\r\n", true},
                      EmptyCaptureCase{"EmptyFileThatWasThere", true, true, "", true},
                      EmptyCaptureCase{"NotAskedFor", false, false, "", true}),
    [](const auto& info) { return info.param.name; });

// Appended lines are read under the setup of the log's earlier lines: a gate set
// there is no "no-gate" here, and the figures are those of the whole log's setup.
TEST_F(CaptureTest, AppendedLinesAreReadUnderTheEarlierSetup) {
    const std::string log = Golden("sample-crlf");
    // The first data line: eight hex digits of the clock, then a space.
    std::size_t firstData = 0;
    // Steps from line start to line start until eight hex digits and a space begin a line.
    while (firstData < log.size() &&
           !(log.size() > firstData + 8 && log[firstData + 8] == ' ' &&
             std::all_of(log.begin() + static_cast<std::ptrdiff_t>(firstData),
                         log.begin() + static_cast<std::ptrdiff_t>(firstData + 8),
                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })))
        firstData = log.find('\n', firstData) + 1;
    // Both bounds prove that setup lines come first and that a data line was found.
    ASSERT_GT(firstData, 0u);
    ASSERT_LT(firstData, log.size());
    // The setup lines alone are the earlier log; the rest is played and appended.
    test::WriteFile(logPath(), log.substr(0, firstData));
    CaptureOptions o = options();
    o.append = true;
    ASSERT_TRUE(session_.start(o));
    playAndRecord(log.substr(firstData));
    session_.stop();
    ASSERT_EQ(captured(), log);
    const AnalysisState whole = BatchOverFile(logPath());
    ASSERT_GT(whole.Setup.GateWindow, 0);
    const AnalysisState& live = session_.figures().state();
    EXPECT_EQ(live.Setup.GateWindow, whole.Setup.GateWindow);
    // No line counted as lacking a gate, so the live pass read the gate from the earlier lines.
    EXPECT_EQ(live.Quality.NoGate.Count, 0);
    EXPECT_EQ(live.Counters.EventsTotal, whole.Counters.EventsTotal);
}

TEST_F(CaptureTest, APortThatCannotBeOpenedLeavesNoFileBehind) {
    CaptureOptions o = options();
    o.serial.portName = Q(dir_.file("no-such-port"));
    EXPECT_FALSE(session_.start(o));
    EXPECT_NE(session_.errorString().indexOf(QStringLiteral("Cannot open the port")), -1);
    // A failed port open creates no log file.
    EXPECT_FALSE(std::filesystem::exists(logPath()));
}

TEST_F(CaptureTest, DailySplitStartsANewFileAtTheFirstLineAfterUtcMidnight) {
    QDateTime now(QDate(2022, 1, 31), QTime(23, 59, 58), QTimeZone::utc());
    // The session reads the test's now, so the test moves UTC time by hand.
    session_.setUtcClock([&] { return now; });
    CaptureOptions o = options();
    o.splitDaily = true;
    QStringList files;
    QObject::connect(&session_, &CaptureSession::logFileChanged,
                     [&](const QString& path) { files += QFileInfo(path).fileName(); });
    ASSERT_TRUE(session_.start(o));
    // At 23:59:58 "A2 part" is unfinished.
    playAndRecord("A1\r\nA2 part");
    // After midnight, " end\r\n" still finishes A2 in run.txt, and only B1 starts the new file;
    // the split waits for a line end.
    now = QDateTime(QDate(2022, 2, 1), QTime(0, 0, 1), QTimeZone::utc());
    playAndRecord(" end\r\nB1\r\n");
    now = QDateTime(QDate(2022, 2, 2), QTime(0, 0, 3), QTimeZone::utc());
    playAndRecord("C1\r\n");
    session_.stop();

    // logFileChanged reports the first file, then each daily file.
    EXPECT_EQ(files, QStringList({"run.txt", "run-20220201.txt", "run-20220202.txt"}));
    EXPECT_EQ(captured(), "A1\r\nA2 part end\r\n");
    EXPECT_EQ(test::ReadFile(dir_.file("run-20220201.txt")), "B1\r\n");
    EXPECT_EQ(test::ReadFile(dir_.file("run-20220202.txt")), "C1\r\n");
    // The figures go on over the split.
    EXPECT_EQ(session_.figures().snapshot().lines, 4);
}

}  // namespace
}  // namespace velk
