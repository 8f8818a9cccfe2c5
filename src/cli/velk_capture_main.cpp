#include <QCoreApplication>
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

#include "CaptureCommand.h"

int main(int argc, char** argv) {
    // The arguments are read before Qt sees them, so that none is taken as Qt's own.
    const std::vector<std::string> args(argv + 1, argv + argc);
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    const bool status = VELK_ISATTY(2) != 0;
    return velk::RunCaptureCommand(args, std::cout, std::cerr, status);
}
