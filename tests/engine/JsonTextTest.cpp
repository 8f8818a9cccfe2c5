// JSON string literals: valid UTF-8 kept as it is, every other byte beyond ASCII
// escaped on its own, control characters and the two specials escaped.

#include "engine/JsonText.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

// One row of the table: the name used in test output, the raw bytes given to JsonString, and the
// exact literal expected back, surrounding quotes included.
struct JsonCase {
    const char* name;
    std::string text;
    std::string literal;
};

// gtest prints a failing parameter with this operator, so printing only the row name keeps raw
// invalid bytes out of the failure message.
std::ostream& operator<<(std::ostream& out, const JsonCase& c) {
    return out << c.name;
}

class JsonStringOf : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonStringOf, KeepsValidUtf8AndEscapesEveryOtherByte) {
    EXPECT_EQ(JsonString(GetParam().text), GetParam().literal);
}

INSTANTIATE_TEST_SUITE_P(
    JsonText, JsonStringOf,
    ::testing::Values(
        JsonCase{"Ascii", "run 1.txt", "\"run 1.txt\""},
        JsonCase{"QuoteAndBackslash", "a \"b\"\\c", "\"a \\\"b\\\"\\\\c\""},
        JsonCase{"ControlCharacters", "a\tb\nc\x01\x1f\x7f",
                 "\"a\\u0009b\\u000ac\\u0001\\u001f\x7f\""},
        JsonCase{"TwoByteLetter", "clean/mesur\xc3\xa9.txt", "\"clean/mesur\xc3\xa9.txt\""},
        JsonCase{"ThreeByteLetters", "\xcf\x84 \xe2\x80\xa6 \xef\xbf\xbf",
                 "\"\xcf\x84 \xe2\x80\xa6 \xef\xbf\xbf\""},
        JsonCase{"FourByteLetterUpToTheLast", "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf",
                 "\"\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\""},
        JsonCase{"Latin1Byte", "caf\xe9 run", "\"caf\\u00e9 run\""},
        JsonCase{"LoneContinuationByte", "a\x80z", "\"a\\u0080z\""},
        JsonCase{"OverlongTwoByte", "\xc0\xaf\xc1\xbf", "\"\\u00c0\\u00af\\u00c1\\u00bf\""},
        JsonCase{"OverlongThreeByte", "\xe0\x80\xaf", "\"\\u00e0\\u0080\\u00af\""},
        JsonCase{"OverlongFourByte", "\xf0\x8f\xbf\xbf", "\"\\u00f0\\u008f\\u00bf\\u00bf\""},
        JsonCase{"Surrogate", "\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},
        JsonCase{"AboveTheLastCodePoint", "\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},
        JsonCase{"NeverALeadByte", "\xf5\x80\x80\x80\xff",
                 "\"\\u00f5\\u0080\\u0080\\u0080\\u00ff\""},
        JsonCase{"CutAtTheEnd", "ab\xe2\x80", "\"ab\\u00e2\\u0080\""},
        JsonCase{"CutBeforeAnotherLetter", "\xe2\x80\xc3\xa9", "\"\\u00e2\\u0080\xc3\xa9\""},
        JsonCase{"CutBeforeAscii", "\xc3z", "\"\\u00c3z\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk
