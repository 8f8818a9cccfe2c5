#include <gtest/gtest.h>

#include "TestSupport.h"

namespace velk {
namespace {

std::vector<std::string> ReadAll(RecordReader& reader) {
    std::vector<std::string> lines;
    std::string line;
    while (reader.readLine(line))
        lines.push_back(line);
    return lines;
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
    EXPECT_EQ(lines[0].size(), buffer - 1);
    EXPECT_EQ(lines[1], "b");
    EXPECT_EQ(lines[2].size(), 3 * buffer);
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

}  // namespace
}  // namespace velk
