#pragma once

#include <QString>

#include "batch/DataQuality.h"
#include "batch/OptionCheck.h"

namespace velk {

// The captions of the controls where the user sets the batch options and the
// corrections; the windows show them, and the sentences name the controls by them.
inline const QString kDefaultGateCaption =
    QStringLiteral("Gate window (ns) when the log sets none");
inline const QString kAcceptUnlockedGpsCaption =
    QStringLiteral("Count data lines without a GPS fix as good");
inline const QString kFixTimeCaption = QStringLiteral("Correct GPS time glitches");
inline const QString kOldBoardCaption = QStringLiteral("Log of the older board series");
inline const QString kClockHzCaption = QStringLiteral("Board clock (Hz)");
inline const QString kMinimumLifetimeCaption = QStringLiteral("Minimum");
inline const QString kMaximumLifetimeCaption = QStringLiteral("Maximum");
inline const QString kBinsCaption = QStringLiteral("Bins");
inline const QString kFitFromCaption = QStringLiteral("Fit from (ns)");

// The windows name an option or a correction by its control's caption, in quotes.
const OptionWords& WindowOptionWords();
const RemedyWords& WindowRemedyWords();

}  // namespace velk
