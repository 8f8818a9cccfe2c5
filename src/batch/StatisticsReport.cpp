/*
 * Renders the box texts made by StatisticsFigures as a fixed-width text report, and builds the
 * JSON form of the statistics. Boxes indexes the texts by key and answers "-" for any key it does
 * not hold. An absent box therefore prints a dash instead of failing. The text report is four
 * groups (setup, lines and coincidences, triggers, efficiency) joined by rules of 76 dashes. The
 * JSON holds every box, then counters read straight from PassTotals, then the optional analysis
 * and extra members.
 */
#include "StatisticsReport.h"

#include <cstdio>
#include <map>

namespace velk {

namespace {

class Boxes {
  public:
    // Two boxes with the same key leave the later text.
    explicit Boxes(const std::vector<BoxText>& boxes) {
        for (const BoxText& box : boxes)
            byKey_[box.key()] = box.text;
    }
    const std::string& operator()(const std::string& key) const {
        // Static, so the returned reference stays valid after the call.
        static const std::string missing = "-";
        const auto it = byKey_.find(key);
        return it == byKey_.end() ? missing : it->second;
    }

  private:
    std::map<std::string, std::string> byKey_;
};

// Never cuts: text at or beyond the width comes back whole and pushes the rest of the row to the
// right.
std::string Pad(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string PadLeft(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// One row of a two-column group: caption and value on the left and on the right.
std::string Row(const std::string& leftCaption, const std::string& leftValue,
                const std::string& rightCaption = "", const std::string& rightValue = "",
                const std::string& extra = "") {
    // The left caption is 22 columns wide, with its value right-aligned in 10. The right pair
    // starts at column 38, and the extra follows two spaces later, right-aligned in 6. A row with
    // only a left pair ends at its value, without trailing spaces.
    std::string row = Pad(leftCaption, 22) + PadLeft(leftValue, 10);
    if (!rightCaption.empty() || !rightValue.empty() || !extra.empty()) {
        row = Pad(row, 38) + Pad(rightCaption, 22) + PadLeft(rightValue, 10);
        if (!extra.empty())
            row += "  " + PadLeft(extra, 6);
    }
    return row + "\n";
}

const std::string kRule(76, '-');

std::string SetupGroup(const Boxes& b) {
    std::string channels;
    // Each flag is padded to 2 columns, so channels 1, 2 and 4 enabled give "1 2   4 ".
    for (int n = 1; n <= 4; ++n)
        channels += Pad(b("txtChEnable" + std::to_string(n)), 2);
    std::string out = "File Statistics\n" + b("txtFilPath") + "\n\n";
    out += Pad("DAQ Serial Number", 24) + b("txtSerialNumber") + "\n";
    out += Pad("Channels Enabled", 24) + channels + "\n";
    out += Pad("Coincidence Level", 24) + b("txtCoincidenceLevel") + "\n";
    out += Pad("Veto Enabled", 24) + b("txtVetoEnabled") + "\n";
    out += Pad("PreTrig (ns)", 24) + b("txtPreTrigWindow") + "\n";
    out += Pad("Gate", 24) + b("txtGateWindow") + "\n";
    out += Pad("Post", 24) + b("txtPostTrigWindow") + "\n";
    out += Pad("Begining Date/TIme UTC", 24) + b("txtBeginDate") + " " + b("txtBeginTime") + "\n";
    out += Pad("Ending Date/TIme UTC", 24) + b("txtEndDate") + " " + b("TxtEndTime") + "\n";
    out += Pad("Elapsed seconds", 24) + b("txtElapsedSeconds") + "\n";
    return out;
}

std::string LinesGroup(const Boxes& b) {
    std::string out = Row("Record Lines Total", b("txtLine0"), "Events Total", b("txtEvent0"));
    out += Row("- Header Lines", b("txtLine1"), "- Invalid Event", b("txtEvent1"));
    out += Row("= Data Lines", b("txtLine2"), "= Valid Events", b("txtEvent2"));
    // The lone "%" heads the column of coincidence percentages in the rows that follow.
    out += Row("- Invalid GPS Status", b("txtLine3"), "", "", "%");
    const char* folds[] = {"1-fold Coincidences", "2-fold Coincidences", "3-fold Coincidences",
                           "4-fold Coincidences"};
    const char* lineCaptions[] = {"- No FPGA clock", "- No GPS update", "= Valid Data Lines", ""};
    const char* lineKeys[] = {"txtLine5", "txtLine6", "txtLine7", ""};
    for (int n = 1; n <= 4; ++n) {
        const std::string i = std::to_string(n);
        // The fourth left slot has an empty key. The test on its first character leaves the value
        // blank, instead of looking up "" and printing a dash.
        const std::string leftValue = lineKeys[n - 1][0] ? b(lineKeys[n - 1]) : "";
        out += Row(lineCaptions[n - 1], leftValue, folds[n - 1], b("txtCoincidence" + i),
                   b("txtCoincidencePC" + i));
    }
    out += Row("", "", "Total Coincidences", b("txtCoincidence5"));
    return out;
}

std::string TriggersGroup(const Boxes& b) {
    const char* captions[] = {"Triggers Total",   "- Falling Orphans",   "- Falling before Rise",
                              "- Rising Orphans", "- Multiple Triggers", "= Normal Triggers"};
    std::string out = Row("", "", "", "", "% Difference");
    // The first four rows carry channel triggers txtTrig6 to txtTrig9 with their % difference. The
    // fifth carries the total and the per-channel average, and the last only its left pair.
    for (int i = 0; i < 6; ++i) {
        const std::string left = b("txtTrig" + std::to_string(i));
        if (i < 4) {
            const std::string n = std::to_string(i + 1);
            out += Row(captions[i], left, "Ch " + n + " Trigger",
                       b("txtTrig" + std::to_string(6 + i)), b("txtDifferencePC" + n));
        } else if (i == 4) {
            out += Row(captions[i], left, "Total", b("txtTrig10"), "Avg " + b("txtTrigAvg"));
        } else {
            out += Row(captions[i], left);
        }
    }
    out += Row("Avg Triggers/event", b("txtAvgTrig"));
    return out;
}

std::string EfficiencyGroup(const Boxes& b) {
    std::string out =
        "Efficiency Studies:     Based on all 4 counters stacked.  Number of events with one and "
        "only one channel missing\n";
    out += "Chnl      Events                  % Eff\n";
    for (int n = 1; n <= 4; ++n) {
        const std::string i = std::to_string(n);
        // Channel, events right-aligned in 10, then efficiency right-aligned in 24 under the "%
        // Eff" heading.
        out += Pad(i, 6) + PadLeft(b("txt3Event" + i), 10) + PadLeft(b("txtEffPC" + i), 24) + "\n";
    }
    out += Pad("Total", 6) + PadLeft(b("txt3EventTotal"), 10) + "\n";
    return out;
}

void AppendCounter(std::string& out, const char* name, std::int64_t value, bool& first) {
    // `first` shared across the calls puts a comma before every member but the first.
    out += first ? "\n" : ",\n";
    out += "  " + JsonString(name) + ": " + std::to_string(value);
    first = false;
}

void AppendChannels(std::string& out, const char* name, const ChannelArray<std::int64_t>& values,
                    bool& first) {
    out += first ? "\n" : ",\n";
    out += "  " + JsonString(name) + ": [";
    for (int n = 1; n <= 4; ++n)
        out += (n > 1 ? ", " : "") + std::to_string(values[n]);
    out += "]";
    first = false;
}

}  // namespace

// The group order and the rules between them are what the window shows.
std::string StatisticsReport(const std::vector<BoxText>& boxes) {
    const Boxes b(boxes);
    return SetupGroup(b) + kRule + "\n" + LinesGroup(b) + kRule + "\n" + TriggersGroup(b) + kRule +
           "\n" + EfficiencyGroup(b);
}

std::string StatisticsJson(const PassTotals& state, const std::vector<BoxText>& boxes,
                           const std::string& analysis, const std::vector<std::string>& members) {
    // Box texts go out as JSON strings, exactly as the window shows them, while counters go out as
    // plain integers.
    std::string out = "{\n \"boxes\": {";
    bool first = true;
    for (const BoxText& box : boxes) {
        out += first ? "\n" : ",\n";
        out += "  " + JsonString(box.key()) + ": " + JsonString(box.text);
        first = false;
    }
    out += "\n },\n \"counters\": {";
    const RunCounters& c = state.Counters;
    first = true;
    AppendCounter(out, "RecordsRead", state.RecordsRead, first);
    AppendCounter(out, "HeaderLines", c.HeaderLines, first);
    AppendCounter(out, "DataLines", c.DataLines, first);
    AppendCounter(out, "InvalidGPSStatus", c.InvalidGPSStatus, first);
    AppendCounter(out, "NoGPSUpdate", c.NoGPSUpdate, first);
    AppendCounter(out, "NoFPGAClock", c.NoFPGAClock, first);
    AppendCounter(out, "ValidDataLines", c.ValidDataLines, first);
    AppendCounter(out, "EventsTotal", c.EventsTotal, first);
    AppendCounter(out, "InvalidEvents", c.InvalidEvents, first);
    AppendCounter(out, "ValidEvents", c.ValidEvents, first);
    AppendChannels(out, "MissingOnly", c.MissingOnly, first);
    AppendChannels(out, "CoincidenceCount", c.CoincidenceCount, first);
    AppendCounter(out, "TriggersTotal", c.TriggersTotal, first);
    AppendChannels(out, "ChTriggerCount", c.ChTriggerCount, first);
    AppendCounter(out, "RisingOrphans", c.RisingOrphans, first);
    AppendCounter(out, "FallingOrphans", c.FallingOrphans, first);
    AppendCounter(out, "FallingBefore", c.FallingBefore, first);
    AppendCounter(out, "NormalTriggers", c.NormalTriggers, first);
    AppendCounter(out, "MultipleTriggers", c.MultipleTriggers, first);
    AppendCounter(out, "EventsWritten", state.EventsWritten, first);
    AppendCounter(out, "LifetimesWritten", state.LifetimesWritten, first);
    out += "\n }";
    // `analysis` and each member are inserted as given, with no check, so they must already be
    // valid JSON text.
    if (!analysis.empty())
        out += ",\n \"analysis\": " + analysis;
    for (const std::string& member : members)
        out += ",\n " + member;
    out += "\n}\n";
    return out;
}

}  // namespace velk
