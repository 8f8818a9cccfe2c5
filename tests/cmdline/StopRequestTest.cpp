/*
 * Checks stop handling for SIGINT and SIGTERM. Installing the handlers clears any earlier request,
 * a first signal only sets the request, and a second signal of the same kind kills the process
 * with that signal.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "cmdline/StopRequest.h"

namespace velk {
namespace {

class StopSignal : public ::testing::TestWithParam<int> {
  protected:
    // The test program itself goes back to ending at once on these signals.
    void TearDown() override {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
};

TEST_P(StopSignal, FirstSignalAsksToStopAndInstallingForgetsIt) {
    InstallStopHandlers();
    EXPECT_FALSE(StopRequested());
    std::raise(GetParam());
    EXPECT_TRUE(StopRequested());
    InstallStopHandlers();
    EXPECT_FALSE(StopRequested());
}

TEST_P(StopSignal, SecondSignalEndsTheProgram) {
    const int signalNumber = GetParam();
    // Runs in a child process, because the second raise is expected to end it by that very signal.
    EXPECT_EXIT(
        {
            InstallStopHandlers();
            std::raise(signalNumber);
            std::raise(signalNumber);
        },
        ::testing::KilledBySignal(signalNumber), "");
}

INSTANTIATE_TEST_SUITE_P(StopRequest, StopSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) {
                             return std::string(info.param == SIGINT ? "Interrupt" : "Terminate");
                         });

}  // namespace
}  // namespace velk
