/*
 * Builds the input format's help text once, from a fixed table of 42 lines, and hands every caller
 * that same string.
 */
#include "HelpText.h"

#include <array>
#include <string_view>

namespace velk {

namespace {

// One entry per line; the line ends are added when the text is built.
constexpr std::array<std::string_view, 42> kHelpLines = {
    "*******************  Data Format: *******************",
    "",
    "Record Line: \t\tAny text in the input file delimited by a CR",
    "",
    "Data Line: \t\tA record line that fits the format of data created by the CE command (i.e. "
    "Words delimited by space character in positions 9, 12, 15, 18, 21, 24, \u2026)",
    "",
    "",
    "CE:\t03388491 BC 00 3D 00 00 00 3F 00 0301E553 231211.018 301207 A 07 0 +0084",
    "Word\t1        2  3  4  5  6  7  8  9  10       11         12    13 14 15 16",
    "Pos:\t123456789012345678901234567890123456789012345678901234567890123456789012",
    "\t0        1         2         3         4         5         6         7",
    "",
    "",
    "Word\tPos\tLen\tName\t      unit",
    "1\t1\t8\tFPGACount\t   40 ns/cnt",
    "Words 2 to 9,  bits 0-4  TMC count of Channel events\t1.25 ns/cnt",
    "2\t10\t2\tCh 0, Rising edge",
    "\t\t\t    bit 5 = rising edge tag",
    "\t\t\t    bit 7 = event trigger tag\t",
    "3\t13\t2\tCh 0, Falling edge",
    "\t\t\t    bit 5 = falling edge tag\t",
    "4\t16\t2\tCh 1, Rising edge",
    "\t\t\t    bit 5 = rising edge tag",
    "5\t19\t2\tCh 1, Falling edge",
    "\t\t\t    bit 5 = falling edge tag\t",
    "6\t22\t2\tCh 2, Rising edge",
    "\t\t\t    bit 5 = rising edge tag",
    "7\t25\t2\tCh 2, Falling edge",
    "\t\t\t    bit 5 = falling edge tag\t",
    "8\t28\t2\tCh 3, Rising edge",
    "\t\t\t    bit 5 = rising edge tag",
    "9\t31\t2\tCh 3, Falling edge",
    "\t\t\t    bit 5 = falling edge tag\t",
    "10\t34\t8\tFPGATimingCount at last 1PPS\t40 ns/cnt",
    "11\t43\t10\tUTCTime\tHHMMSS.mmm",
    "12\t54\t6\tUTCDate\tddmmyy",
    "13\t61\t1\tGPSStatus Flag\tA=valid",
    "14\t63\t2\tGPSSats\t< 3 is bad",
    "15\t66\t1\tGPSTimingStatus Flag\t0 is good",
    "16\t68\t5\tGPSDelay from word 10 to 11\tms\t\t",
    "",
    "Header Line: any record line that is NOT a data line.  Each header line is searched for "
    "information from commands such as H1 & V1.",
};

// Appends CR LF after every entry, the last one included. An empty entry becomes a bare blank
// line, and the text always ends with a line end: 42 entries give exactly 42 CR LF pairs.
std::string JoinHelpLines() {
    std::string text;
    for (std::string_view line : kHelpLines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace

// Returns a const reference, so the call itself copies nothing and callers cannot change the
// shared text.
const std::string& DataFormatHelpText() {
    // A function-local static is initialised on the first call only, and C++ makes that
    // initialisation thread-safe. Later calls return the same string, and the reference stays
    // valid until the program ends.
    static const std::string text = JoinHelpLines();
    return text;
}

}  // namespace velk
