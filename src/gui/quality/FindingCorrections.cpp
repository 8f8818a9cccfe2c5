#include "FindingCorrections.h"

#include <array>
#include <string_view>

namespace velk {

namespace {

struct FindingCorrection {
    std::string_view code;
    Remedy correction;
};

constexpr std::array kFindingCorrections{
    FindingCorrection{"no-gate", Remedy::DefaultGate},
    FindingCorrection{"gps-unlocked", Remedy::AcceptUnlockedGps},
    FindingCorrection{"time-backwards", Remedy::FixTime},
    FindingCorrection{"date-rollover", Remedy::FixTime},
    FindingCorrection{"missed-pps", Remedy::FixTime},
};

}  // namespace

Remedy CorrectionFor(const std::string& code) {
    for (const FindingCorrection& entry : kFindingCorrections) {
        if (entry.code == code)
            return entry.correction;
    }
    return Remedy::None;
}

bool CorrectionWasOn(Remedy correction, const CorrectionOptions& options) {
    switch (correction) {
        case Remedy::DefaultGate:
            return options.DefaultGateNs != 0;
        case Remedy::AcceptUnlockedGps:
            return options.AcceptUnlockedGps;
        case Remedy::FixTime:
            return options.FixTime;
        case Remedy::None:
            break;
    }
    return false;
}

}  // namespace velk
