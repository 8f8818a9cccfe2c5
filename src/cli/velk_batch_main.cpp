#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define VELK_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define VELK_ISATTY(fd) isatty(fd)
#endif

#include "BatchCommand.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool progress = VELK_ISATTY(2) != 0;
    return velk::RunBatchCommand(args, std::cout, std::cerr, progress);
}
