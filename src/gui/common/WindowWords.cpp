/*
 * Builds the quoted captions that batch messages use to name options and corrections, each set
 * made on its first call and kept for the rest of the program.
 */
#include "WindowWords.h"

namespace velk {

namespace {

std::string InQuotes(const QString& caption) {
    // Converted to std::string for the batch code, which has no Qt types.
    return QStringLiteral("\"%1\"").arg(caption).toStdString();
}

}  // namespace

const OptionWords& WindowOptionWords() {
    static const OptionWords words{
        InQuotes(kDefaultGateCaption),     InQuotes(kMinimumLifetimeCaption),
        InQuotes(kMaximumLifetimeCaption), InQuotes(kBinsCaption),
        InQuotes(kFitFromCaption),         InQuotes(kClockHzCaption)};
    return words;
}

const RemedyWords& WindowRemedyWords() {
    static const RemedyWords words{InQuotes(kDefaultGateCaption),
                                   InQuotes(kAcceptUnlockedGpsCaption), InQuotes(kFixTimeCaption),
                                   InQuotes(kOldBoardCaption)};
    return words;
}

}  // namespace velk
