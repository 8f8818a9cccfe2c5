#include <signal.h>

#include "StopRequest.h"

namespace velk {

namespace {

volatile sig_atomic_t stopRequested = 0;

extern "C" void OnStopSignal(int) {
    stopRequested = 1;
}

void CatchOnce(int signalNumber) {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: a program that does not stop can still be ended with a second
    // signal. SA_RESTART: a read or write under way is not failed by the first.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void InstallStopHandlers() {
    stopRequested = 0;
    CatchOnce(SIGINT);
    CatchOnce(SIGTERM);
}

bool StopRequested() {
    return stopRequested != 0;
}

}  // namespace velk
