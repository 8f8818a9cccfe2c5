#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace velk {

// velk-capture: records a board's serial output into a log file until it is asked
// to stop, then prints the totals on `out`. With `showStatus`, a one-line live
// status is kept on `err`. Needs a QCoreApplication. Returns the exit status: 0
// success, 1 a file or port error, 2 a usage error.
int RunCaptureCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      bool showStatus);

// The whole program: its Qt application, the status line when stderr is a terminal,
// and the command above on the arguments.
int RunCaptureProgram(int argc, char** argv);

}  // namespace velk
