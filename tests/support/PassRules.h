#pragma once

// Rules that every pass keeps whatever it reads, checked by the tests and, from this
// same header, by the fuzz targets; so it is plain C++. Each check gives the rules
// that do not hold, with their numbers, and is empty when all hold.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/AnalysisState.h"
#include "engine/BoxText.h"

namespace velk::test {

namespace detail {

inline void Rule(std::vector<std::string>& broken, bool holds, const char* text, std::int64_t left,
                 std::int64_t right) {
    if (!holds)
        broken.push_back(std::string(text) + " (" + std::to_string(left) + ", " +
                         std::to_string(right) + ")");
}

}  // namespace detail

// The statistics report's running subtractions: the record lines split into header
// and data lines, and the data lines, events and triggers less their faulty ones
// give the valid ones.
inline std::vector<std::string> BrokenRunningSubtractions(const RunCounters& c,
                                                          std::int64_t recordsRead) {
    std::vector<std::string> broken;
    auto equal = [&broken](std::int64_t left, std::int64_t right, const char* text) {
        detail::Rule(broken, left == right, text, left, right);
    };
    equal(c.HeaderLines + c.DataLines, recordsRead, "HeaderLines + DataLines == RecordsRead");
    equal(c.DataLines - c.InvalidGPSStatus - c.NoGPSUpdate - c.NoFPGAClock, c.ValidDataLines,
          "DataLines - InvalidGPSStatus - NoGPSUpdate - NoFPGAClock == ValidDataLines");
    equal(c.EventsTotal - c.InvalidEvents, c.ValidEvents,
          "EventsTotal - InvalidEvents == ValidEvents");
    equal(
        c.TriggersTotal - c.RisingOrphans - c.FallingOrphans - c.FallingBefore - c.MultipleTriggers,
        c.NormalTriggers,
        "TriggersTotal - RisingOrphans - FallingOrphans - FallingBefore - MultipleTriggers == "
        "NormalTriggers");
    return broken;
}

inline std::vector<std::string> BrokenRunningSubtractions(const AnalysisState& state) {
    return BrokenRunningSubtractions(state.Counters, state.RecordsRead);
}

// The subtractions and the counts of a whole pass, once it has reached the end.
inline std::vector<std::string> BrokenPassRules(const AnalysisState& state) {
    std::vector<std::string> broken = BrokenRunningSubtractions(state);
    const RunCounters& c = state.Counters;
    // Every valid event is completed once, at its successor or at the end of the log,
    // but one opened by the last line: the end is reached before that line is read.
    const std::int64_t open = state.IsNewEvent ? 1 : 0;
    detail::Rule(broken, c.EventsCompleted == c.ValidEvents - open,
                 "EventsCompleted == ValidEvents - (opened by the last line)", c.EventsCompleted,
                 c.ValidEvents - open);
    std::int64_t coincidences = 0;
    std::int64_t channelTriggers = 0;
    for (int n = 1; n <= kChannels; ++n) {
        coincidences += c.CoincidenceCount[n];
        channelTriggers += c.ChTriggerCount[n];
        detail::Rule(broken, c.MissingOnly[n] >= 0, "MissingOnly >= 0", n, c.MissingOnly[n]);
        detail::Rule(broken, c.ChTriggerCount[n] >= 0, "ChTriggerCount >= 0", n,
                     c.ChTriggerCount[n]);
    }
    detail::Rule(broken, coincidences <= c.EventsCompleted,
                 "sum of CoincidenceCount <= EventsCompleted", coincidences, c.EventsCompleted);
    detail::Rule(broken, channelTriggers == c.TriggersTotal,
                 "sum of ChTriggerCount == TriggersTotal", channelTriggers, c.TriggersTotal);
    return broken;
}

// The statistics figures of any pass: the shares of the events, the n-fold
// coincidences and the channel efficiencies, are whole percentages from 0 to 100,
// or "-" when there is nothing to share.
inline bool IsWholePercentOrDash(const std::string& text) {
    if (text == "-")
        return true;
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return std::stoi(text) <= 100 && (text.size() == 1 || text[0] != '0');
}

inline std::vector<std::string> SharesOutOfRange(const std::vector<BoxText>& figures) {
    std::vector<std::string> wrong;
    for (const BoxText& box : figures) {
        const bool share = box.name == "txtCoincidencePC" || box.name == "txtEffPC";
        if (share && !IsWholePercentOrDash(box.text))
            wrong.push_back(box.key() + " = \"" + box.text + "\"");
    }
    return wrong;
}

}  // namespace velk::test
