/*
 * Entry point of velk-batch. It turns output signals into reportable write errors and hands the
 * arguments after the program name to RunBatchCommand, which shows progress only when standard
 * error is a terminal. FinishStandardOutput then settles the exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "BatchCommand.h"
#include "cmdline/OutputSignals.h"
#include "cmdline/Terminal.h"

int main(int argc, char** argv) {
    // The C++ streams stop synchronizing with C stdio, which makes them faster; output written
    // through C stdio to the same streams could then appear out of order.
    std::ios::sync_with_stdio(false);
    velk::ReportOutputErrorsInsteadOfSignals();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status =
        velk::RunBatchCommand(args, std::cout, std::cerr, velk::StandardErrorIsTerminal());
    return velk::FinishStandardOutput(status, std::cout, std::cerr);
}
