/*
 * Returns the Linux path that names the running program's own executable.
 */
#include <dlfcn.h>

#include <string>

#include "mid/Mid.h"

std::string MidProgram() {
    return "/proc/self/exe";
}
