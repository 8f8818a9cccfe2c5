#pragma once

#include <string>
#include <vector>

#include "AnalysisState.h"

namespace velk {

// The text of one value box of the statistics window.
struct StatBox {
    std::string name;  // the control's name, e.g. "txtLine"
    int index = -1;    // element of a control array, or -1
    std::string text;

    // "txtLine0": the name used in reports and JSON.
    std::string key() const;
    // "txtLine_0": the widget's object name.
    std::string objectName() const;
};

// Placeholder of a box whose figure cannot be computed.
inline constexpr const char* kNoFigure = "-";

// Every value box of the statistics window, in the order the window fills them.
// This is the only place these figures are computed.
std::vector<StatBox> StatisticsFigures(const AnalysisState& state, char decimalSeparator = '.');

// Plain number text: digits with a leading "-" when negative; a fraction with the
// fewest digits (at most 15 significant) that give the value back.
std::string NumberText(double value, char decimalSeparator = '.');

}  // namespace velk
