// velk-batch's outputs where the system has a say: the standard output on a full
// device or the same file as an output, a FIFO as an output, a file-size limit and
// a link to a file not made yet. Each case is a shell line run in a fresh folder
// that holds the example log as in.txt, so that redirection, FIFOs, ulimit and
// signals are the real ones.

#include <signal.h>

#include <filesystem>
#include <string>

#include "CliRig.h"
#include "support/WaitUntil.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

// Longer than any case takes; a program that hangs is ended and counted as failed.
constexpr auto kDeadline = std::chrono::seconds(30);

struct ShellOutcome {
    int status;  // the exit status, or 1000 + the signal that ended the shell
    std::string err;
};

// Runs `script` with /bin/sh in `dir`, with $VELK_BATCH naming the program and
// standard error in the file "err". A shell that outlives kDeadline is ended with
// everything it started.
ShellOutcome RunShell(const fs::path& dir, const std::string& script) {
    const std::string errPath = (dir / "err").string();
    const std::string dirText = dir.string();
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::setenv("VELK_BATCH", VELK_BATCH, 1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(in, STDIN_FILENO);
        ::dup2(err, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        if (::chdir(dirText.c_str()) == 0)
            ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(err);
    ::close(in);
    int status = 0;
    if (!test::WaitForExit(pid, kDeadline, status)) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::kill(-pid, SIGKILL);  // whatever the shell left running in the background
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status),
            test::ReadFile(dir / "err")};
}

struct OutputCase {
    const char* name;
    const char* script;
    int status;
    const char* errSays;
    // What the folder must hold afterwards; null when the status and message say all.
    void (*check)(const fs::path& dir);
};

class OutputPromises : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputPromises, StatusMessageAndFiles) {
    const OutputCase& c = GetParam();
    test::TempDir dir;
    fs::copy_file(fs::path(VELK_EXAMPLES) / "example.txt", dir.path() / "in.txt");
    const ShellOutcome outcome = RunShell(dir.path(), c.script);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE(outcome.err.find(c.errSays), std::string::npos) << outcome.err;
    if (c.check != nullptr)
        c.check(dir.path());
}

void ReportFileUntouched(const fs::path& dir) {
    EXPECT_EQ(test::ReadFile(dir / "out.txt"), "");
}

void NoFileMadeThroughTheLink(const fs::path& dir) {
    EXPECT_FALSE(fs::exists(dir / "target_new.txt"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "dangling")));
}

// The CSV that a reader took through a FIFO is the one the same run writes to a file.
void CsvThroughTheFifoWhole(const fs::path& dir) {
    const std::string csv = test::ReadFile(dir / "got.csv");
    EXPECT_EQ(csv.rfind("utc_time,", 0), 0u);
    EXPECT_EQ(csv, test::ReadFile(dir / "file.csv"));
}

const OutputCase kCases[] = {
    {"ReportToAFullDeviceIsAFileError", R"("$VELK_BATCH" in.txt > /dev/full)", 1,
     "velk-batch: Cannot write the report to the standard output: No space left on device.",
     nullptr},
    {"JsonToAFullDeviceIsAFileError", R"("$VELK_BATCH" in.txt --json > /dev/full)", 1,
     "velk-batch: Cannot write the report to the standard output: No space left on device.",
     nullptr},
    // Opening a FIFO that nobody reads would wait: the checks must not open it.
    {"RefusedRunDoesNotOpenAFifo",
     R"(mkfifo f && "$VELK_BATCH" in.txt --events f --lifetimes nowhere/x)", 1,
     "velk-batch: Cannot open \"nowhere/x\": No such file or directory. The run was not started. "
     "No file was opened or changed.",
     nullptr},
    {"FifoReaderGoneIsAWriteError",
     R"(for i in 1 2 3 4 5 6 7 8; do cat in.txt; done > big.txt
        mkfifo f && { head -c 1 f > /dev/null & }
        "$VELK_BATCH" big.txt --events f > /dev/null)",
     1,
     "velk-batch: Cannot write to \"f\": Broken pipe. The run stopped; the output is incomplete.",
     nullptr},
    // The program is stopped once it has opened its input, past its signal handlers.
    {"FifoWaitingForAReaderIsStoppedByCtrlC",
     R"(mkfifo f
        "$VELK_BATCH" in.txt --events f > /dev/null & batch=$!
        until ls -l /proc/$batch/fd 2> /dev/null | grep -q in.txt; do sleep 0.02; done
        kill -INT $batch; wait $batch)",
     130, "velk-batch: Stopped while waiting for a program to read \"f\".", nullptr},
    {"EventsFileThatIsTheStandardOutputIsRefused",
     R"("$VELK_BATCH" in.txt --events out.txt > out.txt)", 2,
     "velk-batch: The events file \"out.txt\" is the standard output; choose another name.",
     ReportFileUntouched},
    {"DevStdoutIntoAFileIsRefused", R"("$VELK_BATCH" in.txt --lifetimes /dev/stdout > out.txt)", 2,
     "velk-batch: The lifetimes file \"/dev/stdout\" is the standard output; choose another name.",
     ReportFileUntouched},
    {"CsvThatIsTheStandardOutputIsRefused", R"("$VELK_BATCH" in.txt --csv out.txt > out.txt)", 2,
     "velk-batch: The events CSV \"out.txt\" is the standard output; choose another name.",
     ReportFileUntouched},
    {"CsvToAFifoWaitsForItsReader",
     R"(mkfifo f && { cat f > got.csv & reader=$!; }
        "$VELK_BATCH" in.txt --csv f > /dev/null && wait $reader
        "$VELK_BATCH" in.txt --csv file.csv > /dev/null)",
     0, "", CsvThroughTheFifoWhole},
    {"FileSizeLimitIsAWriteError", R"(ulimit -f 20; "$VELK_BATCH" in.txt --events e.txt)", 1,
     "velk-batch: Cannot write to \"e.txt\": File too large. The run stopped; the output is "
     "incomplete.",
     nullptr},
    {"CheckMakesNoFileThroughADanglingLink",
     R"(ln -s target_new.txt dangling
        "$VELK_BATCH" in.txt --events dangling --lifetimes nowhere/x)",
     1, "velk-batch: Cannot open \"nowhere/x\": No such file or directory.",
     NoFileMadeThroughTheLink},
};

INSTANTIATE_TEST_SUITE_P(BatchCommand, OutputPromises, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk
