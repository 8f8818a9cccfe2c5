/*
 * Exercises OutputFile with far more bytes than its buffer holds, through reserve and commit as
 * well as plain write. The tests check that bytes arrive in order, that flush makes the whole file
 * readable while it stays open, and that a failing device shows through failed, error, flush and
 * close. They also check that the object reopens after a close or a failure, and that destroying
 * it with writes pending still keeps every byte. Each test rebuilds the expected text alongside
 * and compares it with the file read back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "batch/OutputFile.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

// Far more than one chunk of the file's buffer, so that many writes run behind.
constexpr std::size_t kManyChunks = std::size_t{9} << 20;

// Lines of varying length and content, so that a lost, doubled or misplaced
// chunk changes the bytes.
std::string NumberedLine(std::size_t n) {
    // For n = 3 this gives "23757" (3 × 7919), then three 'd's and CR LF, so neighbouring lines
    // differ in both length and letters.
    return std::to_string(n * 7919) + std::string(n % 37, static_cast<char>('a' + n % 26)) + "\r\n";
}

// Lays out the lines in place, as the output writers do, up to `bytes` bytes.
std::string WriteLines(OutputFile& file, std::size_t bytes, std::size_t first = 0) {
    std::string expected;
    // The loop stops once the expected text reaches at least `bytes`, so the last line may run
    // past that size.
    for (std::size_t n = first; expected.size() < bytes; ++n) {
        const std::string line = NumberedLine(n);
        // The reservation asks for 64 bytes more than the line needs, but commit takes the end of
        // the copied bytes, so the slack is never written.
        char* room = file.reserve(line.size() + 64);
        std::memcpy(room, line.data(), line.size());
        file.commit(room + line.size());
        expected += line;
    }
    return expected;
}

TEST(OutputFileBehind, ManyChunksKeepTheirBytesInOrder) {
    test::TempDir dir;
    OutputFile file;
    ASSERT_TRUE(file.open(dir.file("out.txt")));
    std::string expected = WriteLines(file, kManyChunks);
    // A single write far larger than one line, placed between reserved lines, must land exactly
    // between them.
    file.write(std::string(std::size_t{3} << 20, 'q'));
    expected += std::string(std::size_t{3} << 20, 'q');
    expected += WriteLines(file, kManyChunks / 3, 5);
    ASSERT_TRUE(file.close());
    EXPECT_FALSE(file.failed());
    const std::string written = test::ReadFile(dir.path() / "out.txt");
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

TEST(OutputFileBehind, AfterFlushTheWholeFileIsThereWhileItStaysOpen) {
    test::TempDir dir;
    OutputFile file;
    ASSERT_TRUE(file.open(dir.file("out.txt")));
    std::string expected;
    for (std::size_t part = 0; part < 3; ++part) {
        expected += WriteLines(file, kManyChunks / 4 + part * 1000, part * 100);
        // Each part is flushed and then read back while the file stays open, so the file must
        // already hold every byte written so far.
        ASSERT_TRUE(file.flush());
        EXPECT_TRUE(file.isOpen());
        const std::string written = test::ReadFile(dir.path() / "out.txt");
        ASSERT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
    }
}

TEST(OutputFileBehind, AFullDiskShowsByTheNextHandOver) {
    OutputFile file;
    // /dev/full opens normally, but every write to it fails for lack of space.
    ASSERT_TRUE(file.open("/dev/full"));
    WriteLines(file, kManyChunks);
    // Many chunks went out, so a failed write has been taken note of.
    EXPECT_TRUE(file.failed());
    EXPECT_NE(file.error().find("/dev/full"), std::string::npos);
    // Once a write has failed, flush and close keep reporting failure.
    EXPECT_FALSE(file.flush());
    EXPECT_FALSE(file.close());
    EXPECT_TRUE(file.failed());
}

TEST(OutputFileBehind, AFullDiskFailsTheCloseAfterManyChunks) {
    OutputFile file;
    ASSERT_TRUE(file.open("/dev/full"));
    WriteLines(file, kManyChunks);
    // No earlier failed() check is made here; close alone must report the failure.
    EXPECT_FALSE(file.close());
    EXPECT_FALSE(file.isOpen());
    EXPECT_NE(file.error().find("/dev/full"), std::string::npos);
}

TEST(OutputFileBehind, AFullDiskFailsTheCloseOfAWriteStillPending) {
    OutputFile file;
    ASSERT_TRUE(file.open("/dev/full"));
    // Whole chunks and nothing left over: only the write handed on can fail.
    file.write(std::string(std::size_t{4} << 20, 'x'));
    EXPECT_FALSE(file.close());
    EXPECT_TRUE(file.failed());
    EXPECT_NE(file.error().find("/dev/full"), std::string::npos);
}

TEST(OutputFileBehind, ReopensAfterCloseAndAfterAFailure) {
    test::TempDir dir;
    OutputFile file;
    // The first file fails, then the same path is reopened for three rounds and a different path
    // last. Each open must clear the failure and the error text left by the round before.
    ASSERT_TRUE(file.open("/dev/full"));
    WriteLines(file, kManyChunks / 4);
    EXPECT_FALSE(file.close());
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(file.open(dir.file("out.txt")));
        EXPECT_FALSE(file.failed());
        EXPECT_TRUE(file.error().empty());
        // The file must hold only this round's bytes, so open starts it empty.
        const std::string expected = WriteLines(file, kManyChunks / 3 + round * 777, round);
        ASSERT_TRUE(file.close());
        const std::string written = test::ReadFile(dir.path() / "out.txt");
        ASSERT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
    }
    ASSERT_TRUE(file.open(dir.file("other.txt")));
    const std::string expected = WriteLines(file, 1000);
    ASSERT_TRUE(file.close());
    EXPECT_EQ(test::ReadFile(dir.path() / "other.txt"), expected);
}

TEST(OutputFileBehind, GoingAwayWithAWritePendingKeepsEveryByte) {
    test::TempDir dir;
    std::string expected;
    {
        auto file = std::make_unique<OutputFile>();
        ASSERT_TRUE(file->open(dir.file("out.txt")));
        expected = WriteLines(*file, std::size_t{300} << 10);
        // Destroying the file without calling close must still write everything that was
        // committed.
        file.reset();
    }
    const std::string written = test::ReadFile(dir.path() / "out.txt");
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

}  // namespace
}  // namespace velk
