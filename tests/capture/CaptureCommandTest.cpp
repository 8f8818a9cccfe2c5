/*
 * Tests the velk-capture command line in two ways: in process, through RunCaptureCommand writing
 * to string streams, and as a separate program that QProcess starts and a signal stops. Each table
 * case fills the {dir} and {port} placeholders from a fresh temporary folder and a test board. It
 * then checks the exit status and a message fragment, and that a file already present was left
 * alone. The program test sends commands and plays a reference log that ends inside a line. It
 * waits until every byte is in the file or waiting at the port, then signals the program. The file
 * and the printed totals are checked against the bytes sent and a batch pass over them.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/CaptureCommand.h"
#include "support/PtyBoard.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

namespace velk {
namespace {

// Returns 0 when the file is missing or cannot be sized, so a wait on the size counts an absent
// log as empty instead of failing.
std::size_t FileSize(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<std::size_t>(size);
}

using namespace std::chrono_literals;

// Replaces "{dir}" and "{port}" in the arguments.
std::vector<std::string> Expand(std::vector<std::string> args, const std::string& dir,
                                const std::string& port) {
    for (std::string& a : args) {
        for (const auto& [key, value] : {std::pair{"{dir}", dir}, std::pair{"{port}", port}}) {
            // Only the first occurrence of each placeholder is replaced; with dir "/tmp/x",
            // "-o{dir}/run.txt" becomes "-o/tmp/x/run.txt". The key is a const char*, so its
            // length comes from a std::string built from it.
            const std::size_t at = a.find(key);
            if (at != std::string::npos)
                a.replace(at, std::string(key).size(), value);
        }
    }
    // The arguments are taken by value, so the case table itself is not changed.
    return args;
}

// One row of the table: the arguments, the expected exit status, and a fragment that must appear
// in the output; PrintTo makes gtest show only the name for a case.
struct CommandCase {
    std::string name;
    std::vector<std::string> args;
    // The table uses 2 for a usage error, 1 for a file or port error and 0 for success.
    int exitCode;
    std::string said;  // on standard output or standard error
    friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
};

class CaptureCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CaptureCommand, ExitStatusAndMessage) {
    test::TempDir dir;
    test::PtyBoard board(dir.path() / "ttyBOARD");
    // Written for every case, so the last check proves that no case changes a file that already
    // exists, including the case that names it as the log.
    test::WriteFile(dir.file("existing.txt"), "kept\r\n");
    std::ostringstream out;
    std::ostringstream err;
    // The last argument is the one the status test sets to true to get the live status line; here
    // it stays off.
    const int code = RunCaptureCommand(Expand(GetParam().args, dir.path().string(), board.path()),
                                       out, err, false);
    EXPECT_EQ(code, GetParam().exitCode) << err.str();
    // The expected fragment is expanded too, because some messages quote the temporary folder, as
    // log_is_a_folder does.
    const std::string said = Expand({GetParam().said}, dir.path().string(), board.path())[0];
    // The two streams are searched together, so a case need not say which one carries its message.
    EXPECT_NE((out.str() + err.str()).find(said), std::string::npos) << out.str() << err.str();
    EXPECT_EQ(test::ReadFile(dir.file("existing.txt")), "kept\r\n");
}

// The lambda at the end names each case after its name field. double_dash_ends_options fails with
// 1 because "-ttyX" was tried as a port. The two GNU-form cases end by their --seconds limit with
// status 0, having recorded nothing, because the board sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureCommand,
    ::testing::Values(
        CommandCase{"no_arguments", {}, 2, "no port given"},
        CommandCase{"no_log_file", {"{port}"}, 2, "no log file given (-o FILE)"},
        CommandCase{"unknown_option",
                    {"{port}", "-o", "{dir}/a.txt", "--bogus"},
                    2,
                    "unknown option --bogus"},
        CommandCase{"value_missing", {"{port}", "-o"}, 2, "-o needs a value"},
        CommandCase{"baud_not_a_number",
                    {"{port}", "-o", "{dir}/a.txt", "--baud=fast"},
                    2,
                    "--baud needs a whole number above 0"},
        CommandCase{"seconds_zero",
                    {"{port}", "-o", "{dir}/a.txt", "--seconds", "0"},
                    2,
                    "--seconds needs a number of seconds above 0"},
        CommandCase{"parity_unknown",
                    {"{port}", "-o", "{dir}/a.txt", "--parity=weird"},
                    2,
                    "none, even, odd, space, mark"},
        CommandCase{"flag_given_a_value",
                    {"{port}", "-o", "{dir}/a.txt", "--append=yes"},
                    2,
                    "--append takes no value"},
        CommandCase{
            "two_ports", {"{port}", "{port}", "-o", "{dir}/a.txt"}, 2, "more than one port given"},
        CommandCase{"empty_port",
                    {"", "-o", "{dir}/a.txt"},
                    2,
                    "velk-capture: the port name is empty\nTry 'velk-capture --help'"},
        CommandCase{"help", {"--help"}, 0, "Exit status: 0 success, 1 a file or port error"},
        CommandCase{"version", {"--version"}, 0, "velk-capture "},
        CommandCase{"existing_log_refused",
                    {"{port}", "-o", "{dir}/existing.txt"},
                    1,
                    "already exists and is never replaced. Use --append to add to it."},
        // A folder cannot be added to: no --append hint. It is found before the port
        // is opened, so it is what is said when the port is missing too.
        CommandCase{"log_is_a_folder",
                    {"{dir}/no-port", "-o", "{dir}"},
                    1,
                    "velk-capture: \"{dir}\" is a folder; give a file name for the log.\n"},
        CommandCase{
            "port_missing", {"{dir}/no-port", "-o", "{dir}/a.txt"}, 1, "Cannot open the port"},
        // After "--", a name that starts with '-' is the port, not an option.
        CommandCase{"double_dash_ends_options",
                    {"-o", "{dir}/a.txt", "--", "-ttyX"},
                    1,
                    "Cannot open the port \"-ttyX\""},
        CommandCase{"gnu_forms_and_a_time_limit",
                    {"--seconds=0.3", "--output={dir}/run.txt", "--baud=9600", "--parity", "even",
                     "--stop-bits=2", "--flow=hardware", "--data-bits", "7", "{port}"},
                    0,
                    "Recorded 0 bytes"},
        CommandCase{"short_option_with_value_attached",
                    {"-o{dir}/run.txt", "--seconds=0.2", "{port}"},
                    0,
                    "File:         {dir}/run.txt"}),
    [](const auto& info) { return info.param.name; });

// The true argument asks for the live status line on standard error.
TEST(CaptureCommandStatus, ALiveStatusLineIsDrawnAndClearedWhenAsked) {
    test::TempDir dir;
    test::PtyBoard board(dir.path() / "ttyBOARD");
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunCaptureCommand({board.path(), "-o", dir.file("run.txt"), "--seconds=0.3"}, out,
                                err, true),
              0);
    // The line starts with a carriage return so each redraw overwrites the last; with no data,
    // every figure is zero and GPS shows "-".
    EXPECT_NE(err.str().find("\r0:00:00  0 B  0 events  ch/s 0.0 0.0 0.0 0.0  1 min 0.0/s  GPS -"),
              std::string::npos)
        << err.str();
    // Messages start on a wiped line; the totals go to standard output.
    EXPECT_NE(err.str().find(" \rStopped: 0 bytes"), std::string::npos) << err.str();
    // The totals block aligns its values at one column, as in "Lines:        0".
    EXPECT_NE(out.str().find("Lines:        0\n"), std::string::npos);
}

// velk-capture as a user runs it: commands go out, and a stop signal in the middle of
// a line leaves every byte the board sent in the file.
class CaptureProgram : public ::testing::TestWithParam<int> {};

// Runs the built program, whose path comes from VELK_CAPTURE_PROGRAM, against the board, with
// --send in both its separate and its attached form.
TEST_P(CaptureProgram, SendsCommandsAndKeepsEveryByteWhenStoppedBySignal) {
    test::TempDir dir;
    test::PtyBoard board(dir.path() / "ttyBOARD");
    const std::string logPath = dir.file("run.txt");
    QProcess program;
    program.start(QStringLiteral(VELK_CAPTURE_PROGRAM),
                  {QString::fromStdString(board.path()), QStringLiteral("-o"),
                   QString::fromStdString(logPath), QStringLiteral("--send"), QStringLiteral("V1"),
                   QStringLiteral("--send=DG")});
    ASSERT_TRUE(program.waitForStarted());
    // The two commands reach the board in order, each ending in CR, before any data is played: six
    // bytes in all.
    EXPECT_EQ(board.read(6, 20s), "V1\rDG\r");

    const std::string log = test::ReadFile(test::GoldenDir() / "sample-crlf.txt");
    // Cuts 40 bytes past the first line end at or after offset 150000, so the signal comes while a
    // line is unfinished.
    const std::string sent = log.substr(0, log.find('\n', 150000) + 40);  // ends inside a line
    board.write(sent);
    // Stopped once every byte has left the terminal's transfer buffers: each one is in
    // the file or waits at the port, where the capture may not have read it yet.
    ASSERT_TRUE(test::WaitUntil(
        [&] { return FileSize(logPath) + board.waitingAtPort() == sent.size(); }, 60s));
    ::kill(static_cast<pid_t>(program.processId()), GetParam());
    // The checks below require that both signals end the program normally with status 0, and that
    // the bytes waiting at the port when the signal came are in the file.
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    // EXPECT_TRUE on the comparison prints no values on failure, where EXPECT_EQ would print both
    // large strings.
    EXPECT_TRUE(test::ReadFile(logPath) == sent);

    // A batch pass over the same bytes in memory gives the line count that the printed totals must
    // match.
    test::MemoryPass batch(sent);
    batch.runToEnd();
    // Read after the program has finished, so it holds the final totals.
    const std::string totals = program.readAllStandardOutput().toStdString();
    EXPECT_NE(totals.find("Recorded " + std::to_string(sent.size()) + " bytes"), std::string::npos)
        << totals;
    EXPECT_NE(totals.find("Lines:        " + std::to_string(batch.state.RecordsRead) + "\n"),
              std::string::npos)
        << totals;
}

// Runs the program test once per signal; the lambda names the two values "sigint" and "sigterm".
INSTANTIATE_TEST_SUITE_P(Signals, CaptureProgram, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) {
                             return std::string(info.param == SIGINT ? "sigint" : "sigterm");
                         });

}  // namespace
}  // namespace velk
