/*
 * Entry point of velk-capture: the command line goes to RunCaptureProgram, and its status is
 * returned.
 */
#include "capture/CaptureCommand.h"

int main(int argc, char** argv) {
    return velk::RunCaptureProgram(argc, argv);
}
