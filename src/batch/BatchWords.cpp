/*
 * Holds the option and remedy names velk-batch shows its user, each list built once, on its first
 * call, as a function-local static.
 */
#include "BatchWords.h"

namespace velk {

const OptionWords& BatchOptionWords() {
    static const OptionWords words{"--gate", "--min",      "--max",
                                   "--bins", "--fit-from", "--clock-hz"};
    return words;
}

const RemedyWords& BatchRemedyWords() {
    static const RemedyWords words{"--gate NS", "--accept-unlocked-gps", "--fix-time",
                                   "--old-board"};
    return words;
}

}  // namespace velk
