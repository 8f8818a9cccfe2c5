/*
 * Runs a table of command lines through ScanOptions with a fixed four-option table and checks what
 * it hands out and why it stops. ScanTestLine turns each argument and option that the scanner
 * passes to the two callbacks into a space-separated trace. The parameterised test compares that
 * trace, the accepted result and the problem text with each case. The value callback refuses the
 * value "bad", so one case shows that a caller's refusal ends the scan with the caller's own
 * message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/OptionScanner.h"

namespace velk {
namespace {

enum class Opt { Output, Append, Send, Help };

// Send has no short name (0) and is the only repeatable option; Append and Help are flags, which
// the trace prints without a value.
constexpr OptionEntry<Opt> kTable[] = {
    {"output", 'o', OptionForm::Value, Opt::Output},
    {"append", 'a', OptionForm::Flag, Opt::Append},
    {"send", 0, OptionForm::RepeatableValue, Opt::Send},
    {"help", 'h', OptionForm::Flag, Opt::Help},
};

// What the scanner handed out, in order: "[arg]" for an argument, "-o=value" for an
// option with a value, "--append" for a flag; a value "bad" is refused by the caller.
struct Scan {
    bool accepted;
    std::string trace;
    std::string problem;
};

Scan ScanTestLine(const std::vector<std::string>& args) {
    Scan scan{false, {}, {}};
    const auto note = [&scan](const std::string& text) {
        // Joins entries with one space and no leading space, so "-o=f" then "[in]" gives "-o=f
        // [in]".
        scan.trace += (scan.trace.empty() ? "" : " ") + text;
    };
    scan.accepted = ScanOptions(
        args, kTable,
        [&](const std::string& argument) {
            note("[" + argument + "]");
            return true;
        },
        [&](Opt option, const std::string& shown, const std::string& value) {
            if (value == "bad") {
                scan.problem = "the caller refuses " + shown;
                return false;
            }
            // Flags are told apart by option here, since the callback gets a value string for
            // every option; the trace shows the name as given, "-a" or "--append".
            const bool flag = option == Opt::Append || option == Opt::Help;
            note(flag ? shown : shown + "=" + value);
            return true;
        },
        scan.problem);
    return scan;
}

struct ScanCase {
    const char* name;
    std::vector<std::string> args;
    std::string trace;    // up to the refusal, if any
    std::string problem;  // empty when the line is accepted
};

const std::vector<ScanCase> kScanCases{
    {"ValueAsNextArgument", {"-o", "f", "in"}, "-o=f [in]", ""},
    {"ValueAfterEquals", {"--output=f"}, "--output=f", ""},
    {"EmptyValueAfterEquals", {"--output="}, "--output=", ""},
    {"ValueAttachedToShortName", {"-of"}, "-o=f", ""},
    {"NextArgumentIsTheValueEvenWithADash", {"--output", "-h"}, "--output=-h", ""},
    {"DashAloneIsAnArgument", {"-"}, "[-]", ""},
    {"EmptyArgumentIsAnArgument", {""}, "[]", ""},
    {"DoubleDashEndsTheOptions",
     {"-a", "--", "--output", "-h", "--"},
     "-a [--output] [-h] [--]",
     ""},
    {"RepeatableOptionKeepsEveryValueInOrder",
     {"--send", "V1", "--send=DG", "--send", "V1"},
     "--send=V1 --send=DG --send=V1",
     ""},
    {"ValueOptionGivenTwice",
     {"-o", "a", "--output", "b"},
     "-o=a",
     "--output is given more than once"},
    {"FlagGivenTwiceUnderBothNames", {"-a", "--append"}, "-a", "--append is given more than once"},
    {"ShortFlagGivenTwice", {"-h", "x", "-h"}, "-h [x]", "-h is given more than once"},
    {"MissingValueIsNamedBeforeTheRepetition", {"-o", "a", "-o"}, "-o=a", "-o needs a value"},
    {"ValueOnAFlagIsNamedBeforeTheRepetition",
     {"--append", "--append=yes"},
     "--append",
     "--append takes no value"},
    {"UnknownLongOption", {"--bogus=1"}, "", "unknown option --bogus"},
    {"UnknownShortOption", {"in", "-x"}, "[in]", "unknown option -x"},
    {"ShortFlagsAreNotClustered", {"-ah"}, "", "unknown option -ah"},
    {"LongNameIsNotAPrefixMatch", {"--out", "f"}, "", "unknown option --out"},
    {"CallerRefusalStopsTheScan", {"-o", "bad", "in"}, "", "the caller refuses -o"},
};

class OptionScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(OptionScan, HandsOutOrRefusesAsGnuToolsDo) {
    const ScanCase& c = GetParam();
    const Scan scan = ScanTestLine(c.args);
    // Acceptance must match an empty expected problem; the streamed problem text explains a
    // mismatch.
    EXPECT_EQ(scan.accepted, c.problem.empty()) << scan.problem;
    EXPECT_EQ(scan.trace, c.trace);
    EXPECT_EQ(scan.problem, c.problem);
}

INSTANTIATE_TEST_SUITE_P(OptionScanner, OptionScan, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk
