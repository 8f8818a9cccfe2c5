/*
 * Tests the file side of capture. CaptureLog must refuse to replace an existing file unless asked
 * to append, and its writes must reach the file at once. The daily split helpers find the next UTC
 * midnight and name a day's file beside the log without replacing one. The line helpers find where
 * a new file may begin in a stream of bytes and split reads into lines. Each table case runs in
 * its own temporary folder.
 */
#include <gtest/gtest.h>

#include <QTimeZone>
#include <string>
#include <vector>

#include "capture/CaptureLog.h"
#include "capture/DailySplit.h"
#include "capture/LineSplitter.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

// Turns std::string paths into the QString that the Qt-facing calls take.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// exists means the file is first written with "old\r\n"; contentAfterWrite is what the file must
// hold at the end, whether or not the open succeeded.
struct LogOpenCase {
    std::string name;
    bool exists;
    bool append;
    bool opens;
    std::string contentAfterWrite;

    friend void PrintTo(const LogOpenCase& c, std::ostream* os) { *os << c.name; }
};

class LogOpening : public ::testing::TestWithParam<LogOpenCase> {};

TEST_P(LogOpening, AnExistingFileIsNeverReplaced) {
    const LogOpenCase& c = GetParam();
    test::TempDir dir;
    const std::string path = dir.file("run.txt");
    if (c.exists)
        test::WriteFile(path, "old\r\n");
    CaptureLog log;
    // By the table, open fails only when the file exists and append is off.
    EXPECT_EQ(log.open(Q(path), c.append), c.opens);
    if (c.opens) {
        // "new\r" has no line feed, so the expected content shows exactly the bytes added after
        // "old\r\n".
        EXPECT_TRUE(log.write("new\r", 4));
        EXPECT_TRUE(log.close());
    } else {
        EXPECT_EQ(log.failure(), CaptureLog::Failure::Exists);
        EXPECT_NE(log.errorString().indexOf(QStringLiteral("already exists")), -1);
    }
    // For existing_refused this proves that the refused open left "old\r\n" as it was.
    EXPECT_EQ(test::ReadFile(path), c.contentAfterWrite);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogOpening,
    ::testing::Values(LogOpenCase{"new_file", false, false, true, "new\r"},
                      LogOpenCase{"new_file_append", false, true, true, "new\r"},
                      LogOpenCase{"existing_refused", true, false, false, "old\r\n"},
                      LogOpenCase{"existing_appended", true, true, true, "old\r\nnew\r"}),
    [](const auto& info) { return info.param.name; });

TEST(CaptureLog, WrittenBytesReachTheFileBeforeAnySync) {
    test::TempDir dir;
    CaptureLog log;
    ASSERT_TRUE(log.open(Q(dir.file("run.txt")), false));
    // dirty stays false until a write, turns true after one, and sync clears it again.
    EXPECT_FALSE(log.dirty());
    ASSERT_TRUE(log.write("a\r\nb", 4));
    // No buffer in the program: another reader sees the bytes at once.
    EXPECT_EQ(test::ReadFile(dir.file("run.txt")), "a\r\nb");
    EXPECT_TRUE(log.dirty());
    EXPECT_TRUE(log.sync());
    EXPECT_FALSE(log.dirty());
}

TEST(CaptureLog, AFolderIsNotALog) {
    test::TempDir dir;
    CaptureLog log;
    // append is on, so this refusal is not the exists rule: a folder gives CannotOpen.
    EXPECT_FALSE(log.open(Q(dir.path().string()), true));
    EXPECT_EQ(log.failure(), CaptureLog::Failure::CannotOpen);
}

TEST(DailySplit, NextMidnightIsTheStartOfTheNextUtcDay) {
    // 23:59:59.999 on 31 January moves across the month end to 00:00 on 1 February.
    const QDateTime lateOnMonthEnd(QDate(2022, 1, 31), QTime(23, 59, 59, 999), QTimeZone::utc());
    EXPECT_EQ(NextUtcMidnight(lateOnMonthEnd),
              QDateTime(QDate(2022, 2, 1), QTime(0, 0), QTimeZone::utc()));
    // An instant already at midnight moves a whole day, here across the leap day of 2024 to 1
    // March.
    const QDateTime midnight(QDate(2024, 2, 29), QTime(0, 0), QTimeZone::utc());
    EXPECT_EQ(NextUtcMidnight(midnight),
              QDateTime(QDate(2024, 3, 1), QTime(0, 0), QTimeZone::utc()));
}

TEST(DailySplit, DailyNamesBesideTheLogNeverReplaceAFile) {
    test::TempDir dir;
    const QString current = Q(dir.file("first.txt"));
    const QDate day(2024, 2, 1);
    // The day's name is "run-" with the date as yyyyMMdd, in the folder of the current log; the
    // current file's own name ("first.txt") is not used.
    EXPECT_EQ(DailyLogPath(current, day, false), Q(dir.file("run-20240201.txt")));
    test::WriteFile(dir.file("run-20240201.txt"), "x");
    // Each name already taken moves to the next counter: -2, then -3.
    EXPECT_EQ(DailyLogPath(current, day, false), Q(dir.file("run-20240201-2.txt")));
    test::WriteFile(dir.file("run-20240201-2.txt"), "x");
    EXPECT_EQ(DailyLogPath(current, day, false), Q(dir.file("run-20240201-3.txt")));
    // Asked to append, the day's file is continued.
    EXPECT_EQ(DailyLogPath(current, day, true), Q(dir.file("run-20240201.txt")));
}

// boundary is the index in bytes where the next file's bytes start, or npos when it cannot yet be
// known.
struct BoundaryCase {
    std::string name;
    std::string bytes;
    char previous;  // the last byte already in the file
    std::size_t boundary;

    friend void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << c.name; }
};

class LineBoundary : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(LineBoundary, NewFileStartsAfterTheLineInHand) {
    const BoundaryCase& c = GetParam();
    EXPECT_EQ(NextLineBoundary(c.bytes, c.previous), c.boundary);
}

constexpr std::size_t kNone = std::string_view::npos;

// Traced: "ab\r\ncd" gives 4, after CR LF. "ab\r" gives npos because the next read may bring its
// LF. A file already ending in '\n' takes the new file from 0. After an earlier '\r', "\ncd" gives
// 1, since that LF ends the earlier line, and "cd\r\n" gives 0. In "ab\r\r\n" the line ends at the
// first CR, at 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineBoundary,
    ::testing::Values(BoundaryCase{"crlf", "ab\r\ncd", 'x', 4},
                      BoundaryCase{"lf", "ab\ncd", 'x', 3},
                      BoundaryCase{"lone_cr", "ab\rcd", 'x', 3},
                      BoundaryCase{"cr_cr_lf_ends_at_first_cr", "ab\r\r\n", 'x', 3},
                      BoundaryCase{"cr_last_waits", "ab\r", 'x', kNone},
                      BoundaryCase{"no_line_end", "abc", 'x', kNone},
                      BoundaryCase{"file_ends_with_a_line", "ab\r\n", '\n', 0},
                      BoundaryCase{"lf_after_earlier_cr", "\ncd", '\r', 1},
                      BoundaryCase{"text_after_earlier_cr", "cd\r\n", '\r', 0},
                      BoundaryCase{"nothing_after_earlier_cr", "", '\r', kNone}),
    [](const auto& info) { return info.param.name; });

// pieces are successive reads; lines are the complete lines in order, without their ends; partial
// is what is held after the last read.
struct SplitCase {
    std::string name;
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
    std::string partial;

    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class LineSplitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineSplitting, LinesWhereverTheReadsEnd) {
    // With 8, twelve bytes with no line end come out as a line of the first eight, and the last
    // four are kept, as unended_noise_is_cut shows.
    LineSplitter splitter(8);
    std::vector<std::string> lines;
    for (const std::string& piece : GetParam().pieces)
        splitter.take(piece, lines);
    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_EQ(splitter.partial(), GetParam().partial);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineSplitting,
    ::testing::Values(SplitCase{"crlf_split_between_reads", {"V1\r", "\nok\r\n"}, {"V1", "ok"}, ""},
                      SplitCase{"cr_cr_lf_gives_a_blank_line", {"DG\r\r\n"}, {"DG", ""}, ""},
                      SplitCase{"lone_cr_and_lf", {"a\rb\nc"}, {"a", "b"}, "c"},
                      SplitCase{"unended_noise_is_cut", {"0123456789ab"}, {"01234567"}, "89ab"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velk
