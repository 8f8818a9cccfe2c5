/*
 * Checks that StandardErrorIsTerminal is true only when descriptor 2 is a terminal. Each case
 * opens one kind of descriptor: a pseudo-terminal slave, /dev/null, a pipe or a regular file.
 * StandardErrorTo points standard error at it during the query and then restores the saved
 * descriptor. The test then closes the opened descriptor and any other end the opener handed back.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "cmdline/Terminal.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

// Standard error pointed at another descriptor while it lives, then given back.
class StandardErrorTo {
  public:
    // dup keeps the original standard error so that the destructor can put it back with dup2 and
    // then close the copy.
    explicit StandardErrorTo(int fd) : saved_(::dup(STDERR_FILENO)) { ::dup2(fd, STDERR_FILENO); }
    ~StandardErrorTo() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    StandardErrorTo(const StandardErrorTo&) = delete;
    StandardErrorTo& operator=(const StandardErrorTo&) = delete;

  private:
    int saved_;
};

// The slave side of a new pseudo-terminal, as a terminal window gives a program.
int OpenTerminal(int& master) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // grantpt and unlockpt must succeed before the slave named by ptsname can be opened; returning
    // -1 makes the test's ASSERT_GE fail.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return -1;
    return ::open(::ptsname(master), O_RDWR | O_NOCTTY);
}

int OpenPipe(int& writeEnd) {
    int ends[2];
    if (::pipe(ends) != 0)
        return -1;
    writeEnd = ends[1];
    return ends[0];
}

struct StreamCase {
    const char* name;
    std::function<int(int& other, const test::TempDir& dir)> open;  // `other`: also closed
    bool terminal;
};

const std::vector<StreamCase> kStreamCases{
    {"PseudoTerminal", [](int& other, const test::TempDir&) { return OpenTerminal(other); }, true},
    // A character device that is no terminal.
    {"NullDevice", [](int&, const test::TempDir&) { return ::open("/dev/null", O_WRONLY); }, false},
    {"Pipe", [](int& other, const test::TempDir&) { return OpenPipe(other); }, false},
    {"RegularFile",
     [](int&, const test::TempDir& dir) {
         return ::open(dir.file("err.txt").c_str(), O_WRONLY | O_CREAT, 0644);
     },
     false},
};

class StandardError : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StandardError, IsATerminalOnlyWhenItIsOne) {
    test::TempDir dir;
    int other = -1;
    const int fd = GetParam().open(other, dir);
    ASSERT_GE(fd, 0);
    bool terminal = false;
    {
        // The inner scope ends the redirection before the descriptors are closed and before gtest
        // writes any failure to standard error.
        StandardErrorTo redirect(fd);
        terminal = StandardErrorIsTerminal();
    }
    ::close(fd);
    if (other >= 0)
        ::close(other);
    EXPECT_EQ(terminal, GetParam().terminal);
}

INSTANTIATE_TEST_SUITE_P(Terminal, StandardError, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk
