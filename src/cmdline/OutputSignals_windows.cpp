#include "OutputSignals.h"

namespace velk {

// Windows has neither signal: a failed write already reports its error.
void ReportOutputErrorsInsteadOfSignals() {}

}  // namespace velk
