/*
 * SIGPIPE and SIGXFSZ are ignored, so writes fail with an error instead of ending the process.
 */
#include <signal.h>

#include "OutputSignals.h"

namespace velk {

void ReportOutputErrorsInsteadOfSignals() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

}  // namespace velk
