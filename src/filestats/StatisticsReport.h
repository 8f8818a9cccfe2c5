#pragma once

#include <string>
#include <vector>

#include "AnalysisState.h"
#include "StatisticsFigures.h"

namespace velk {

// The statistics as plain text, in the groups and captions of the window.
std::string StatisticsReport(const std::vector<StatBox>& boxes);

// {"boxes": {...}, "counters": {...}} with every box text and every run counter,
// and an "analysis" member holding `analysis` (a JSON value) when it is given.
std::string StatisticsJson(const AnalysisState& state, const std::vector<StatBox>& boxes,
                           const std::string& analysis = {});

// Text as a JSON string literal.
std::string JsonString(const std::string& text);

}  // namespace velk
