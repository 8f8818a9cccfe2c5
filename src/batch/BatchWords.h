#pragma once

#include "DataQuality.h"
#include "OptionCheck.h"

namespace velk {

// velk-batch names what its user sets by its options: "--min", and for a
// correction that mends a finding, "--gate NS".
const OptionWords& BatchOptionWords();
const RemedyWords& BatchRemedyWords();

}  // namespace velk
