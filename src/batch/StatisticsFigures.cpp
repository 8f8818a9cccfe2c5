/*
 * Turns the totals of one pass into the text of each value box of the statistics window.
 * StatisticsFigures runs six fillers in a fixed order over one BoxList. The list stores each box
 * as name, index and text, and writes fractions with the chosen decimal separator through
 * NumberText. Percentages are rounded half up. A box whose figure would need a division by zero
 * gets kNoFigure instead.
 */
#include "StatisticsFigures.h"

#include <charconv>
#include <cmath>

#include "engine/CharsConv.h"
#include "engine/Decoders.h"

namespace velk {

namespace {

// r(x): the nearest whole number, halves going upward.
double RoundHalfUp(double x) {
    // 2.5 gives 3 and -2.5 gives -2.
    return std::floor(x + 0.5);
}

// Collects boxes in the order they are filled. Index -1 marks a box with no number. The report
// reads numbered ones back by keys such as "txtLine0".
class BoxList {
  public:
    explicit BoxList(char separator) : separator_(separator) {}

    void text(std::string name, std::string value, int index = -1) {
        boxes_.push_back({std::move(name), index, std::move(value)});
    }
    void number(std::string name, double value, int index = -1) {
        text(std::move(name), NumberText(value, separator_), index);
    }
    void whole(std::string name, std::int64_t value, int index = -1) {
        text(std::move(name), std::to_string(value), index);
    }
    // Moves the list out, so it is called once, at the end.
    std::vector<BoxText> take() { return std::move(boxes_); }

  private:
    char separator_;
    std::vector<BoxText> boxes_;
};

void FillSetup(BoxList& boxes, const PassTotals& state) {
    const DaqSetup& setup = state.Setup;
    boxes.text("txtFilPath", state.InputPath);
    boxes.text("txtSerialNumber", setup.SerialNumber);
    for (int n = 1; n <= kChannels; ++n) {
        // ChEnabled counts from 0, while the boxes are numbered from 1. An enabled channel shows
        // its own number, a disabled one shows nothing.
        boxes.text("txtChEnable", setup.ChEnabled[n - 1] ? std::to_string(n) : "", n);
    }
    boxes.whole("txtCoincidenceLevel", setup.CoincidenceLevel);
    boxes.text("txtVetoEnabled", setup.VetoEnabled ? "True" : "False");
    boxes.whole("txtPreTrigWindow", setup.PreTrigWindow);
    boxes.whole("txtGateWindow", setup.GateWindow);
    boxes.whole("txtPostTrigWindow", setup.PostTrigWindow);
}

// Seconds from the first event to the last. Where events without a GPS fix are
// kept, their dates tell nothing and the run's own times are taken.
std::int64_t ElapsedSeconds(const PassTotals& state) {
    const EventRecord& last = state.LastEvent;
    // Here the run's own seconds count of the last event stands as the elapsed time. Otherwise it
    // is the last event's date and time in whole seconds, floored, less the begin seconds.
    if (state.Corrections.AcceptUnlockedGps)
        return last.Seconds;
    return Floor(DateTimeToSeconds(last.UTCDate.view(), last.UTCTime.view())) - state.BeginSeconds;
}

void FillRunTimes(BoxList& boxes, const PassTotals& state) {
    boxes.text("txtBeginDate", state.BeginDate);
    boxes.text("txtBeginTime", state.BeginTime);
    // Without a completed event LastEvent holds no date of this run.
    if (state.Counters.EventsCompleted == 0) {
        boxes.text("txtEndDate", kNoFigure);
        boxes.text("TxtEndTime", kNoFigure);
        boxes.text("txtElapsedSeconds", kNoFigure);
        return;
    }
    const EventRecord& last = state.LastEvent;
    boxes.text("txtEndDate", last.UTCDate.str());
    boxes.text("TxtEndTime", last.UTCTime.str());
    boxes.whole("txtElapsedSeconds", ElapsedSeconds(state));
}

void FillLinesAndEvents(BoxList& boxes, const PassTotals& state) {
    const RunCounters& c = state.Counters;
    // Index 4 of txtLine is never filled; the report reads only 0 to 3 and 5 to 7.
    boxes.whole("txtLine", state.RecordsRead, 0);
    boxes.whole("txtLine", c.HeaderLines, 1);
    boxes.whole("txtLine", c.DataLines, 2);
    boxes.whole("txtLine", c.InvalidGPSStatus, 3);
    boxes.whole("txtLine", c.NoFPGAClock, 5);
    boxes.whole("txtLine", c.NoGPSUpdate, 6);
    boxes.whole("txtLine", c.ValidDataLines, 7);
    boxes.whole("txtEvent", c.EventsTotal, 0);
    boxes.whole("txtEvent", c.InvalidEvents, 1);
    boxes.whole("txtEvent", c.ValidEvents, 2);
}

void FillCoincidences(BoxList& boxes, const RunCounters& c) {
    std::int64_t total = 0;
    for (int n = 1; n <= kChannels; ++n) {
        boxes.whole("txtCoincidence", c.CoincidenceCount[n], n);
        total += c.CoincidenceCount[n];
    }
    // The total goes at index 5, after the four channel boxes the report reads.
    boxes.whole("txtCoincidence", total, 5);
    for (int n = 1; n <= kChannels; ++n) {
        if (total > 0) {
            // Multiplied before dividing so the share keeps its fraction. Example: counts 1, 1, 1
            // and 0 give a total of 3, and 33.33 rounds to 33 for each of the first three.
            const double share = static_cast<double>(100 * c.CoincidenceCount[n]) / total;
            boxes.number("txtCoincidencePC", RoundHalfUp(share), n);
        } else {
            boxes.text("txtCoincidencePC", kNoFigure, n);
        }
    }
}

void FillTriggers(BoxList& boxes, const RunCounters& c) {
    boxes.whole("txtTrig", c.TriggersTotal, 0);
    boxes.whole("txtTrig", c.FallingOrphans, 1);
    boxes.whole("txtTrig", c.FallingBefore, 2);
    boxes.whole("txtTrig", c.RisingOrphans, 3);
    boxes.whole("txtTrig", c.MultipleTriggers, 4);
    boxes.whole("txtTrig", c.NormalTriggers, 5);
    std::int64_t total = 0;
    for (int n = 1; n <= kChannels; ++n) {
        // Channel trigger counts take indices 6 to 9 and their sum index 10.
        boxes.whole("txtTrig", c.ChTriggerCount[n], 5 + n);
        total += c.ChTriggerCount[n];
    }
    boxes.whole("txtTrig", total, 10);
    if (c.ValidEvents > 0) {
        // Two decimals through rounding a hundredfold value. Example: 250 triggers over 120 valid
        // events give 208.33, then 208, then 2.08.
        const double perEvent = 100.0 * static_cast<double>(c.TriggersTotal) / c.ValidEvents;
        boxes.number("txtAvgTrig", RoundHalfUp(perEvent) / 100.0);
    } else {
        boxes.text("txtAvgTrig", kNoFigure);
    }
    // The channel total divided by 4 and floored. Example: 1003 gives 250, and a channel with 270
    // then shows (20 × 100) / 250 = 8.
    const std::int64_t average = static_cast<std::int64_t>(std::floor(total / 4.0));
    boxes.whole("txtTrigAvg", average);
    for (int n = 1; n <= kChannels; ++n) {
        if (average > 0) {
            const double diff =
                static_cast<double>((c.ChTriggerCount[n] - average) * 100) / average;
            boxes.number("txtDifferencePC", RoundHalfUp(diff), n);
        } else {
            boxes.text("txtDifferencePC", kNoFigure, n);
        }
    }
}

void FillEfficiency(BoxList& boxes, const RunCounters& c) {
    std::int64_t total = 0;
    for (int n = 1; n <= kChannels; ++n) {
        boxes.whole("txt3Event", c.MissingOnly[n], n);
        total += c.MissingOnly[n];
    }
    boxes.whole("txt3EventTotal", total);
    for (int n = 1; n <= kChannels; ++n) {
        if (total > 0) {
            // Efficiency is 100 less the channel's share of the one-missing events. Example:
            // counts 10, 30, 40 and 20 give 90, 70, 60 and 80.
            const double share = static_cast<double>(c.MissingOnly[n]) / total;
            boxes.number("txtEffPC", RoundHalfUp((1.0 - share) * 100.0), n);
        } else {
            boxes.text("txtEffPC", kNoFigure, n);
        }
    }
}

}  // namespace

// Zero, and negative zero since it compares equal, gives "0" with no separator.
std::string NumberText(double value, char decimalSeparator) {
    if (value == 0.0)
        return "0";
    char buf[64];
    std::string text;
    // Tries 0 to 15 fixed decimals and stops at the first text that reads back to exactly the
    // value. Example: 0.1 fails as "0" and stops at "0.1". If none reads back, the 15-decimal text
    // is kept.
    for (int decimals = 0; decimals <= 15; ++decimals) {
        const auto r = DoubleToCharsFixed(buf, buf + sizeof buf, value, decimals);
        double back = 0.0;
        DoubleFromChars(buf, r.ptr, back);
        text.assign(buf, r.ptr);
        if (back == value)
            break;
    }
    // Whole values and trailing zeros of a fraction are written without them.
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
        const std::size_t last = text.find_last_not_of('0');
        // When only zeros follow the point, the point goes too: "3.000" becomes "3".
        text.erase(last == point ? point : last + 1);
        if (text.find('.') != std::string::npos)
            text[text.find('.')] = decimalSeparator;
    }
    return text;
}

// The fillers run in the order the window shows its boxes, and the vector keeps that order.
std::vector<BoxText> StatisticsFigures(const PassTotals& state, char decimalSeparator) {
    BoxList boxes(decimalSeparator);
    FillSetup(boxes, state);
    FillRunTimes(boxes, state);
    FillLinesAndEvents(boxes, state);
    FillCoincidences(boxes, state.Counters);
    FillTriggers(boxes, state.Counters);
    FillEfficiency(boxes, state.Counters);
    return boxes.take();
}

}  // namespace velk
