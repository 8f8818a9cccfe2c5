#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "engine/Utf16Narrower.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

std::vector<std::string> ReadAll(RecordReader& reader) {
    std::vector<std::string> lines;
    std::string line;
    while (reader.readLine(line))
        lines.push_back(line);
    return lines;
}

// A record line as the reader keeps it: its first kMaxLineBytes bytes.
std::string Kept(const std::string& line) {
    return line.substr(0, RecordReader::kMaxLineBytes);
}

TEST(RecordReader, LinesAcrossBufferBoundaries) {
    // A CR LF split over two buffer fills, and a line longer than the buffer.
    const std::size_t buffer = 1 << 20;
    std::string bytes(buffer - 1, 'a');
    bytes += "\r\nb\n";
    bytes += std::string(3 * buffer, 'c');
    bytes += "\rlast";
    test::TempDir dir;
    test::WriteFile(dir.path() / "log.txt", bytes);
    RecordReader reader;
    ASSERT_TRUE(reader.open(dir.file("log.txt")));
    EXPECT_EQ(reader.length(), bytes.size());
    const auto lines = ReadAll(reader);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::string(RecordReader::kMaxLineBytes, 'a'));
    EXPECT_EQ(lines[1], "b");
    EXPECT_EQ(lines[2], std::string(RecordReader::kMaxLineBytes, 'c'));
    EXPECT_EQ(lines[3], "last");
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.bytesRead(), bytes.size());
    ASSERT_TRUE(reader.rewind());
    EXPECT_EQ(ReadAll(reader).size(), 4u);
}

TEST(RecordReader, NulBytesStayInTheLine) {
    RecordReader reader;
    reader.openBytes(std::string("a\0b\r\n", 5));
    const auto lines = ReadAll(reader);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string("a\0b", 3));
}

TEST(RecordReader, MissingFileAndFolderAreReported) {
    test::TempDir dir;
    RecordReader reader;
    EXPECT_FALSE(reader.open(dir.file("missing.txt")));
    EXPECT_NE(reader.error().find("missing.txt"), std::string::npos);
    EXPECT_FALSE(reader.open(dir.path().string()));
    EXPECT_NE(reader.error().find("folder"), std::string::npos);
}

// Several buffers' worth of lines with every kind of line end, so that lines and
// CR LF pairs fall across the chunks that are read ahead.
std::string ManyLines(std::vector<std::string>& lines) {
    const char* const ends[] = {"\r\n", "\n", "\r"};
    std::string bytes;
    for (int i = 0; bytes.size() < (7u << 19); ++i) {
        lines.push_back(std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x'));
        bytes += lines.back() + ends[i % 3];
    }
    return bytes;
}

TEST(RecordReader, ChunksReadAheadGiveEveryLineAndRewindStartsOver) {
    std::vector<std::string> lines;
    const std::string bytes = ManyLines(lines);
    test::TempDir dir;
    test::WriteFile(dir.path() / "log.txt", bytes);
    RecordReader reader;
    ASSERT_TRUE(reader.open(dir.file("log.txt")));
    // Part way through the second chunk, the third is being read ahead.
    std::string line;
    std::size_t taken = 0;
    while (reader.bytesRead() < (3u << 19) && reader.readLine(line))
        EXPECT_EQ(line, lines[taken++]);
    ASSERT_TRUE(reader.rewind());
    EXPECT_EQ(reader.bytesRead(), 0u);
    EXPECT_EQ(ReadAll(reader), lines);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.bytesRead(), bytes.size());
    EXPECT_FALSE(reader.failed());
}

// The bytes of a text as a text editor's "Unicode" save writes them.
std::string AsUtf16(const std::string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : text) {
        bytes += bigEndian ? '\0' : c;
        bytes += bigEndian ? c : '\0';
    }
    return bytes;
}

// A UTF-16 file is read as the text it holds, over chunks read ahead, again after
// a rewind, and measured in that text's bytes; from memory as well.
class Utf16File : public ::testing::TestWithParam<bool> {};

TEST_P(Utf16File, IsReadAsThePlainText) {
    std::vector<std::string> lines;
    const std::string text = ManyLines(lines);
    const std::string bytes = AsUtf16(text, GetParam());
    test::TempDir dir;
    test::WriteFile(dir.path() / "log.txt", bytes);
    RecordReader reader;
    ASSERT_TRUE(reader.open(dir.file("log.txt")));
    EXPECT_EQ(ReadAll(reader), lines);
    EXPECT_TRUE(reader.utf16());
    EXPECT_EQ(reader.length(), text.size());
    EXPECT_EQ(reader.bytesRead(), text.size());
    EXPECT_FALSE(reader.failed()) << reader.error();
    ASSERT_TRUE(reader.rewind());
    EXPECT_EQ(ReadAll(reader), lines);
    EXPECT_FALSE(reader.failed()) << reader.error();
    reader.openBytes(AsUtf16("a\r\nb", GetParam()));
    EXPECT_EQ(ReadAll(reader), (std::vector<std::string>{"a", "b"}));
}

INSTANTIATE_TEST_SUITE_P(RecordReader, Utf16File, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "BigEndian" : "LittleEndian");
});

// Pieces of any size, a code unit split between two, and the first piece deciding.
struct NarrowCase {
    const char* name;
    std::vector<std::string> pieces;
    std::string text;
};

class Utf16Narrowing : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(Utf16Narrowing, GivesThePlainText) {
    Utf16Narrower appended, inPlace;
    std::string out, overwritten;
    std::vector<char> scratch;
    for (const std::string& piece : GetParam().pieces) {
        appended.narrow(piece, out);
        std::string copy = piece;
        overwritten += copy.substr(0, inPlace.narrow(copy.data(), copy.size(), scratch));
    }
    EXPECT_EQ(out, GetParam().text);
    EXPECT_EQ(overwritten, GetParam().text);
}

const NarrowCase kNarrowCases[] = {
    {"LittleEndian",
     {std::string("\xFF\xFE"
                  "D\0S\0\r\0\n\0",
                  10)},
     "DS\r\n"},
    {"BigEndian", {std::string("\xFE\xFF\0D\0S", 6)}, "DS"},
    {"UnitsSplitBetweenPieces",
     {"\xFF\xFE"
      "D",
      std::string("\0S", 2), std::string("\0", 1)},
     "DS"},
    {"MarkAloneFirst", {"\xFF\xFE", std::string("D\0", 2)}, "D"},
    {"NoiseLikeAMarkBeforePlainText",
     {"\xFF\xFE"
      "AB\r\n"},
     "\xFF\xFE"
     "AB\r\n"},
    {"BeyondAscii", {std::string("\xFF\xFE\xB5\0s\0", 6)}, "?s"},
    {"PlainPassesThrough", {"DS 1\r\n", "\xFF\xFE"}, "DS 1\r\n\xFF\xFE"},
};

INSTANTIATE_TEST_SUITE_P(RecordReader, Utf16Narrowing, ::testing::ValuesIn(kNarrowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordReader, LineViewShowsTheLineJustRead) {
    // One line ends on the last byte of the first buffer fill, and a CR LF pair
    // straddles the end of the second: reading on then refills the buffer.
    const std::size_t buffer = 1 << 20;
    const std::vector<std::string> lines = {std::string(buffer - 1, 'a'),
                                            std::string(buffer - 1, 'b'), "c", "", "d"};
    const std::string bytes =
        lines[0] + "\n" + lines[1] + "\r\n" + lines[2] + "\r" + lines[3] + "\r" + lines[4];
    test::TempDir dir;
    test::WriteFile(dir.path() / "log.txt", bytes);
    RecordReader reader;
    ASSERT_TRUE(reader.open(dir.file("log.txt")));
    std::string line;
    for (const std::string& expected : lines) {
        ASSERT_TRUE(reader.readLine(line));
        ASSERT_EQ(reader.lineView(line), Kept(expected));
        reader.atEnd();  // may fill the buffer with the next bytes
        ASSERT_EQ(reader.lineView(line), Kept(expected));
    }
    EXPECT_FALSE(reader.readLine(line));
}

TEST(RecordReader, FedBytesAreReadAsTheyComeAndEndOnlyWhenTold) {
    RecordReader reader;
    reader.openFeed();
    EXPECT_FALSE(reader.atEnd());
    std::string line;
    reader.feed("one\r\ntw");
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "one");
    // The bytes fed so far are read, but more may come.
    reader.feed("o\rthree\n");
    EXPECT_FALSE(reader.atEnd());
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "two");
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "three");
    EXPECT_FALSE(reader.atEnd());
    reader.feed("last");
    reader.endFeed();
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "last");
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.bytesRead(), 19u);
    EXPECT_EQ(reader.length(), 19u);
}

// A pipe is read once, from its first byte: starting the pass asks nothing of it,
// and only a second pass is refused, in words.
TEST(RecordReader, APipeIsReadOnceWithoutGoingBack) {
    std::vector<std::string> lines;
    const std::string bytes = ManyLines(lines);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    std::thread writer([&] {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(ends[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(ends[1]);
    });
    RecordReader reader;
    ASSERT_TRUE(reader.open("/dev/fd/" + std::to_string(ends[0])));
    ::close(ends[0]);
    EXPECT_TRUE(reader.isStream());
    EXPECT_EQ(reader.length(), 0u);
    EXPECT_TRUE(reader.rewind());
    EXPECT_EQ(ReadAll(reader), lines);
    writer.join();
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(reader.bytesRead(), bytes.size());
    EXPECT_FALSE(reader.rewind());
    EXPECT_NE(reader.error().find("read only once"), std::string::npos) << reader.error();
}

// While a stream gives nothing, its wait is watched, and ending the wait ends the
// input there with what came before it read.
TEST(RecordReader, AStreamWaitThatIsEndedEndsTheInput) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(::write(ends[1], "one\ntwo\n", 8), 8);
    RecordReader reader;
    ASSERT_TRUE(reader.open("/dev/fd/" + std::to_string(ends[0])));
    ::close(ends[0]);
    int calls = 0;
    bool byteSeen = false;
    reader.setStreamWait({std::chrono::milliseconds(1), [&](std::chrono::milliseconds, bool any) {
                              byteSeen = any;
                              return ++calls < 3;
                          }});
    EXPECT_EQ(ReadAll(reader), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(byteSeen);
    EXPECT_TRUE(reader.stopped());
    EXPECT_FALSE(reader.failed());
    EXPECT_TRUE(reader.atEnd());
    ::close(ends[1]);
}

struct LongLineCase {
    std::string name;
    std::size_t length;
    bool fromFile;  // read through buffer fills, else from bytes held in memory
};

class LongLine : public ::testing::TestWithParam<LongLineCase> {};

// A record line beyond the limit keeps its first bytes, the rest is dropped, and
// the string that receives it does not grow with the line.
TEST_P(LongLine, KeepsTheFirstBytesAndReadsOn) {
    const LongLineCase& c = GetParam();
    std::string longLine(c.length, 'x');
    for (std::size_t i = 0; i < longLine.size(); i += 4096)
        longLine[i] = static_cast<char>('a' + (i / 4096) % 26);
    const std::string bytes = "first\r\n" + longLine + "\r\nafter\n";
    test::TempDir dir;
    RecordReader reader;
    if (c.fromFile) {
        test::WriteFile(dir.path() / "log.txt", bytes);
        ASSERT_TRUE(reader.open(dir.file("log.txt")));
    } else {
        reader.openBytes(bytes);
    }
    std::string line;
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_FALSE(reader.lineCut());
    ASSERT_TRUE(reader.readLine(line));
    const bool cut = c.length > RecordReader::kMaxLineBytes;
    EXPECT_EQ(reader.lineCut(), cut);
    EXPECT_EQ(line, Kept(longLine));
    EXPECT_EQ(reader.lineView(line), Kept(longLine));
    EXPECT_LE(line.capacity(), 2 * RecordReader::kMaxLineBytes);
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "after");
    EXPECT_FALSE(reader.lineCut());
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.bytesRead(), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, LongLine,
    ::testing::Values(LongLineCase{"AtTheLimitInMemory", RecordReader::kMaxLineBytes, false},
                      LongLineCase{"OneOverInMemory", RecordReader::kMaxLineBytes + 1, false},
                      LongLineCase{"OneOverFromFile", RecordReader::kMaxLineBytes + 1, true},
                      LongLineCase{"SeveralFillsFromFile", 5u << 20, true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velk
