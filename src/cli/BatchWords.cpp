/*
 * Two fixed word lists for the batch command, option names and remedy hints, each built once on
 * first call.
 */
#include "BatchWords.h"

namespace velk {

const OptionWords& BatchOptionWords() {
    static const OptionWords words{"--gate", "--min", "--max", "--bins", "--fit-from"};
    return words;
}

const RemedyWords& BatchRemedyWords() {
    static const RemedyWords words{"--gate NS", "--accept-unlocked-gps", "--fix-time"};
    return words;
}

}  // namespace velk
