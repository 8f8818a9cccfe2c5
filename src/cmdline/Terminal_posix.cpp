/*
 * Asks isatty about the standard error descriptor.
 */
#include <unistd.h>

#include "Terminal.h"

namespace velk {

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

}  // namespace velk
