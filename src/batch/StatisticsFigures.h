#pragma once

#include <string>
#include <vector>

#include "engine/BoxText.h"
#include "engine/PassTotals.h"

namespace velk {

// Placeholder of a box whose figure cannot be computed.
inline constexpr const char* kNoFigure = "-";

// Every value box of the statistics window, in the order the window fills them.
// This is the only place these figures are computed.
std::vector<BoxText> StatisticsFigures(const PassTotals& state, char decimalSeparator = '.');

// Plain number text: digits with a leading "-" when negative; a fraction with the
// fewest digits (at most 15 significant) that give the value back.
std::string NumberText(double value, char decimalSeparator = '.');

}  // namespace velk
