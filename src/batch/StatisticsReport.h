#pragma once

#include <string>
#include <vector>

#include "StatisticsFigures.h"
#include "engine/JsonText.h"
#include "engine/PassTotals.h"

namespace velk {

// The statistics as plain text, in the groups and captions of the window.
std::string StatisticsReport(const std::vector<BoxText>& boxes);

// {"boxes": {...}, "counters": {...}} with every box text and every run counter,
// an "analysis" member holding `analysis` (a JSON value) when it is given, and then
// `members`, each a whole member ("name": value).
std::string StatisticsJson(const PassTotals& state, const std::vector<BoxText>& boxes,
                           const std::string& analysis = {},
                           const std::vector<std::string>& members = {});

}  // namespace velk
