#include <csignal>

#include "StopRequest.h"

namespace velk {

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void OnStopSignal(int signalNumber) {
    stopRequested = 1;
    // A program that does not stop can still be ended with a second signal.
    std::signal(signalNumber, SIG_DFL);
}

}  // namespace

void InstallStopHandlers() {
    stopRequested = 0;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}

bool StopRequested() {
    return stopRequested != 0;
}

}  // namespace velk
