/*
 * Reports whether descriptor 2, standard error, refers to a terminal.
 */
#include <unistd.h>

#include "low/Low.h"

bool LowIsTerminal() {
    return isatty(2) != 0;
}
