#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace velk {

// The command-line tool: one batch pass, the statistics and the data-quality
// findings on standard output. Returns the exit status: 0 success, 1 a file
// error, 2 a usage error, 130 stopped by SIGINT or SIGTERM. A FIFO or a standard
// input that gives no byte for `waitNotice` is said to be waited for on `err`.
int RunBatchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    bool showProgress,
                    std::chrono::milliseconds waitNotice = std::chrono::seconds(10));

// The end of the program: what is left in `out` is written and the standard output
// closed. A write or close that fails loses output, a file error: said on `err`,
// and an exit status of 0 becomes 1.
int FinishStandardOutput(int status, std::ostream& out, std::ostream& err);

}  // namespace velk
