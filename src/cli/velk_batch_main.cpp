#include <iostream>
#include <string>
#include <vector>

#include "BatchCommand.h"
#include "cmdline/Terminal.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return velk::RunBatchCommand(args, std::cout, std::cerr, velk::StandardErrorIsTerminal());
}
