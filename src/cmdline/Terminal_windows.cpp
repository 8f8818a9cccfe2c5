/*
 * Asks the C runtime's _isatty about the descriptor behind stderr.
 */
#include <io.h>

#include <cstdio>

#include "Terminal.h"

namespace velk {

bool StandardErrorIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

}  // namespace velk
