#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace velk {

// The command-line tool: one batch pass, the statistics on standard output.
// Returns the exit status: 0 success, 1 a file error, 2 a usage error.
int RunBatchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    bool showProgress);

}  // namespace velk
