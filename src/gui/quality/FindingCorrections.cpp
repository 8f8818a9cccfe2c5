/*
 * Tells whether a given remedy was already on in a run's correction options; a gate counts as on
 * when it is nonzero, and no remedy is never on.
 */
#include "FindingCorrections.h"

namespace velk {

bool CorrectionWasOn(Remedy correction, const CorrectionOptions& options) {
    switch (correction) {
        case Remedy::DefaultGate:
            return options.DefaultGateNs != 0;
        case Remedy::AcceptUnlockedGps:
            return options.AcceptUnlockedGps;
        case Remedy::FixTime:
            return options.FixTime;
        case Remedy::OldBoard:
            return options.OldBoard;
        case Remedy::None:
            break;
    }
    return false;
}

}  // namespace velk
