#pragma once

namespace velk {

// The exit statuses of the command-line tools, as their --help texts list them.
enum ExitStatus : int {
    kExitOk = 0,
    kExitFile = 1,      // a file (or, for velk-capture, the port) could not be used
    kExitUsage = 2,     // the command line is refused
    kExitStopped = 130  // 128 + SIGINT, as shells report a Ctrl-C
};

}  // namespace velk
