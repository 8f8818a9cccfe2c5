// Both tools read their command lines with the same rules and say so in the same words.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "capture/CaptureCommand.h"
#include "cli/BatchCommand.h"

namespace velk {
namespace {

using Command = std::function<int(const std::vector<std::string>&, std::ostream&, std::ostream&)>;

// A tool, a command line it would take, and one of its options of each form.
struct Tool {
    // name prefixes the test names, and program is the prefix expected on each error and on the
    // version line.
    const char* name;
    const char* program;
    Command run;
    std::vector<std::string> accepted;  // nothing is opened before the options are read
    const char* valueOption;
    const char* value;
    const char* flag;
};

// Each tool supplies one option that takes a number and one flag, so the same mistakes can be
// spelled for both tools.
const Tool kBatch{
    "Batch",
    "velk-batch",
    [](const auto& args, auto& out, auto& err) { return RunBatchCommand(args, out, err, false); },
    {"never-opened.txt"},
    "--min",
    "300",
    "--json"};

const Tool kCapture{
    "Capture",
    "velk-capture",
    [](const auto& args, auto& out, auto& err) { return RunCaptureCommand(args, out, err, false); },
    {"ttyNEVER-OPENED", "-o", "never-written.txt"},
    "--baud",
    "9600",
    "--append"};

// "{value}", "{number}" and "{flag}" stand for the tool's own option of that form.
struct Mistake {
    const char* name;
    // These arguments follow the tool's accepted ones, with their placeholders expanded first.
    std::vector<std::string> added;
    int status;
    std::string said;  // after "PROGRAM: " on standard error
};

// Every mistake is a usage error with status 2. --min=300 counts the same as --min 300, and --help
// and -h count as one option, reported under the name given the second time.
const std::vector<Mistake> kMistakes{
    {"RepeatedOption",
     {"{value}", "{number}", "{value}", "{number}"},
     2,
     "{value} is given more than once"},
    {"RepeatedOptionAfterEquals",
     {"{value}={number}", "{value}={number}"},
     2,
     "{value} is given more than once"},
    {"RepeatedFlag", {"{flag}", "{flag}"}, 2, "{flag} is given more than once"},
    {"HelpUnderBothNames", {"--help", "-h"}, 2, "-h is given more than once"},
    {"UnknownOption", {"--bogus"}, 2, "unknown option --bogus"},
    {"MissingValue", {"{value}"}, 2, "{value} needs a value"},
    {"ValueOnAFlag", {"{flag}=yes"}, 2, "{flag} takes no value"},
};

// Each placeholder is replaced everywhere, searching again from the start after each replacement;
// for velk-capture, "{value}={number}" becomes "--baud=9600".
std::string Expand(std::string text, const Tool& tool) {
    for (const auto& [key, value] :
         {std::pair{"{value}", tool.valueOption}, std::pair{"{number}", tool.value},
          std::pair{"{flag}", tool.flag}}) {
        for (std::size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, std::string(key).size(), value);
    }
    return text;
}

struct Outcome {
    int status;
    std::string out, err;
};

// Runs the tool in-process with string streams, so the status and both outputs are caught without
// starting a process.
Outcome RunTool(const Tool& tool, const std::vector<std::string>& added) {
    std::vector<std::string> args = tool.accepted;
    for (const std::string& a : added)
        args.push_back(Expand(a, tool));
    std::ostringstream out, err;
    const int status = tool.run(args, out, err);
    return {status, out.str(), err.str()};
}

class CommandLineMistake : public ::testing::TestWithParam<std::tuple<Tool, Mistake>> {};

TEST_P(CommandLineMistake, IsAUsageErrorInTheSameWords) {
    const auto& [tool, mistake] = GetParam();
    const Outcome r = RunTool(tool, mistake.added);
    EXPECT_EQ(r.status, mistake.status) << r.err;
    // Only the start of standard error is pinned (the program name, a colon and the expanded
    // message); anything after it is left free.
    const std::string said = std::string(tool.program) + ": " + Expand(mistake.said, tool);
    EXPECT_EQ(r.err.rfind(said, 0), 0u) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

// Combine pairs each of the 2 tools with each of the 7 mistakes, giving 14 cases named like
// Batch_RepeatedFlag.
INSTANTIATE_TEST_SUITE_P(Tools, CommandLineMistake,
                         ::testing::Combine(::testing::Values(kBatch, kCapture),
                                            ::testing::ValuesIn(kMistakes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

class CommandLineVersion : public ::testing::TestWithParam<Tool> {};

TEST_P(CommandLineVersion, NamesTheProgramAndItsVersionAlone) {
    const Tool& tool = GetParam();
    // --version comes after arguments that name files which do not exist, and the run must still
    // succeed.
    const Outcome r = RunTool(tool, {"--version"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole of standard output is one line: the program, a space, the expected version and a
    // newline.
    EXPECT_EQ(r.out, std::string(tool.program) + " " + VELK_EXPECTED_VERSION + "\n");
    EXPECT_TRUE(r.err.empty()) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Tools, CommandLineVersion, ::testing::Values(kBatch, kCapture),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk
