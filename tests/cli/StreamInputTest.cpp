// velk-batch on inputs that are not plain files: the standard input as a pipe, a
// FIFO that nobody writes to yet, and a run stopped by a signal; and its JSON on
// a log whose bytes are not UTF-8.

#include <sys/ioctl.h>
#include <sys/stat.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "CliRig.h"
#include "support/WaitUntil.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using test::Batch;
using test::BatchResult;

std::string SmallLog() {
    loggen::Options o;
    o.events = 2000;
    o.seed = 9;
    o.decayFraction = 0.2;
    return test::GenerateLog(o);
}

// ---- The standard input -----------------------------------------------------

// zcat run.txt.gz | velk-batch - : the first pass must not try to rewind the pipe.
TEST(StandardInput, APipeGivesWhatTheFileGives) {
    test::TempDir dir;
    const std::string log = SmallLog();
    test::WriteFile(dir.path() / "log.txt", log);
    const BatchResult file = Batch({dir.file("log.txt"), "--events", dir.file("file-e.txt")});
    ASSERT_EQ(file.status, 0) << file.err;

    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    test::BatchProcess batch({"-", "--events", dir.file("pipe-e.txt")}, pipeEnds[0],
                             dir.file("out"), dir.file("err"));
    std::thread writer([&] {
        test::WriteAll(pipeEnds[1], log);
        ::close(pipeEnds[1]);
    });
    const int status = batch.wait();
    writer.join();
    EXPECT_EQ(status, 0) << test::ReadFile(dir.path() / "err");
    EXPECT_EQ(test::ReadFile(dir.path() / "err"), "");
    const std::string events = test::ReadFile(dir.path() / "pipe-e.txt");
    EXPECT_NE(events.find(" \"Input File: -\"\r\n"), std::string::npos);
    EXPECT_EQ(test::WithoutInputLine(events),
              test::WithoutInputLine(test::ReadFile(dir.path() / "file-e.txt")));
    EXPECT_EQ(test::WithoutInputLine(test::ReadFile(dir.path() / "out")),
              test::WithoutInputLine(file.out));
}

// A standard input redirected from a file is that file: an output of the same name
// would empty the input before it is read.
TEST(StandardInput, AnOutputThatIsTheRedirectedFileIsRefused) {
    test::TempDir dir;
    const std::string log = SmallLog();
    test::WriteFile(dir.path() / "log.txt", log);
    const int input = ::open(dir.file("log.txt").c_str(), O_RDONLY | O_CLOEXEC);
    test::BatchProcess refused({"-", "--events", dir.file("log.txt")}, input, dir.file("out"),
                               dir.file("err"));
    EXPECT_EQ(refused.wait(), 2);
    EXPECT_NE(test::ReadFile(dir.path() / "err").find("is the input file"), std::string::npos);
    EXPECT_EQ(test::ReadFile(dir.path() / "log.txt"), log);

    const int again = ::open(dir.file("log.txt").c_str(), O_RDONLY | O_CLOEXEC);
    test::BatchProcess read({"-", "--events", dir.file("e.txt")}, again, dir.file("out"),
                            dir.file("err"));
    EXPECT_EQ(read.wait(), 0) << test::ReadFile(dir.path() / "err");
    EXPECT_NE(test::ReadFile(dir.path() / "out").find("Events Total                2000"),
              std::string::npos);
}

// A standard input that cannot be read (here a folder) is reported in sentences:
// the system's reason ends with its own full stop before the run's sentence.
TEST(StandardInput, AnUnreadableInputIsReportedInFullSentences) {
    test::TempDir dir;
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    test::BatchProcess batch({"-", "--events", dir.file("e.txt")}, folder, dir.file("out"),
                             dir.file("err"));
    EXPECT_EQ(batch.wait(), 1);
    EXPECT_NE(test::ReadFile(dir.path() / "err")
                  .find(": Is a directory. The run stopped; the output is incomplete.\n"),
              std::string::npos)
        << test::ReadFile(dir.path() / "err");
}

// ---- A FIFO -------------------------------------------------------------------

// A stream that tells when a text has been written to it.
class WatchedText : public std::streambuf {
  public:
    bool waitFor(const std::string& words, std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        return grown_.wait_for(lock, limit, [&] { return text_.find(words) != std::string::npos; });
    }
    std::string text() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }

  protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof())
            append(std::string(1, traits_type::to_char_type(c)));
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        append(std::string(s, static_cast<std::size_t>(n)));
        return n;
    }

  private:
    void append(const std::string& more) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            text_ += more;
        }
        grown_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable grown_;
    std::string text_;
};

// Opening a FIFO that nobody writes to must not wait silently: after the notice
// time the user is told what is waited for, and the run goes on once a writer comes.
TEST(Fifo, AFifoWithoutAWriterIsSaidToBeWaitedFor) {
    test::TempDir dir;
    const std::string fifo = dir.file("board.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    WatchedText errText;
    std::ostream err(&errText);
    std::ostringstream out;
    int status = -1;
    std::thread batch(
        [&] { status = RunBatchCommand({fifo}, out, err, false, std::chrono::milliseconds(50)); });
    const bool told = errText.waitFor("waiting for data on FIFO", std::chrono::seconds(20));
    // A writer comes in any case, so that a reader stuck in opening the FIFO ends.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    EXPECT_TRUE(test::WriteAll(writer, SmallLog()));
    ::close(writer);
    batch.join();
    EXPECT_TRUE(told);
    EXPECT_EQ(status, 0) << errText.text();
    EXPECT_EQ(errText.text(),
              "velk-batch: waiting for data on FIFO \"" + fifo + "\"… (Ctrl-C stops)\n");
    EXPECT_NE(out.str().find("Events Total                2000"), std::string::npos);
}

// ---- Stopped by a signal ------------------------------------------------------

// The bytes held in a pipe or FIFO, not yet read.
int Unread(int fd) {
    int bytes = 0;
    return ::ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : -1;
}

std::string FirstLines(const std::string& text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < count && end != std::string::npos; ++i)
        end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

struct SignalCase {
    const char* name;
    int signal;
};

class StoppedBySignal : public ::testing::TestWithParam<SignalCase> {};

// The run is stopped while it waits for more of a FIFO that is kept open: the
// files hold what was read, whole lines only, and are said to be incomplete.
TEST_P(StoppedBySignal, FilesAreClosedAndSaidIncompleteWithStatus130) {
    test::TempDir dir;
    const std::string log = SmallLog();
    const std::size_t linesWritten = 1500;
    const std::string part = FirstLines(log, linesWritten);
    test::WriteFile(dir.path() / "part.txt", part);
    const BatchResult whole = Batch({dir.file("part.txt"), "--events", dir.file("whole-e.txt")});
    ASSERT_EQ(whole.status, 0);
    const std::string fifo = dir.file("board.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    test::BatchProcess batch({fifo, "--events", dir.file("e.txt")}, -1, dir.file("out"),
                             dir.file("err"));
    // Opening for writing waits for the reader, which has its signal handlers by then.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_TRUE(test::WriteAll(writer, part));
    ASSERT_TRUE(test::WaitUntil([&] { return Unread(writer) == 0; }));
    ::kill(batch.pid(), GetParam().signal);
    const int status = batch.wait();
    ::close(writer);

    EXPECT_EQ(status, 130);
    const std::string err = test::ReadFile(dir.path() / "err");
    std::smatch said;
    ASSERT_TRUE(std::regex_match(
        err, said,
        std::regex("velk-batch: The run was interrupted after (\\d+) lines; the output is "
                   "incomplete.\n")))
        << err;
    EXPECT_LE(std::stoul(said[1]), linesWritten);
    EXPECT_EQ(test::ReadFile(dir.path() / "out"), "");
    // What was written is the start of what the whole part gives, in whole lines.
    const std::string events = test::WithoutInputLine(test::ReadFile(dir.path() / "e.txt"));
    const std::string expected = test::WithoutInputLine(test::ReadFile(dir.path() / "whole-e.txt"));
    EXPECT_GT(events.find("RecNo"), 0u);
    EXPECT_EQ(expected.compare(0, events.size(), events), 0);
    EXPECT_EQ(events.substr(events.size() - 2), "\r\n");
}

INSTANTIATE_TEST_SUITE_P(BatchCommand, StoppedBySignal,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT},
                                           SignalCase{"Terminate", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- JSON of bytes that are not UTF-8 ------------------------------------------

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t more = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + more >= text.size())
            return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

TEST(Json, BytesThatAreNotUtf8FromTheLogAndItsPathAreEscapedOneByOne) {
    test::TempDir dir;
    std::string log = SmallLog();
    const std::size_t serial = log.find("Serial#=");
    ASSERT_NE(serial, std::string::npos);
    log.replace(serial + 8, 4, "5\xe9\xff\xc3");
    const std::string path = dir.file("caf\xe9 run.txt");
    test::WriteFile(path, log);

    const BatchResult r = Batch({path, "--json", "--fit"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(IsUtf8(r.out));
    EXPECT_NE(r.out.find("\"txtSerialNumber\": \"5\\u00e9\\u00ff\\u00c3\""), std::string::npos)
        << r.out.substr(0, 200);
    EXPECT_NE(r.out.find("caf\\u00e9 run.txt\""), std::string::npos);
    // The program's own words keep their letters.
    EXPECT_NE(r.out.find("τ"), std::string::npos);
}

}  // namespace
}  // namespace velk
