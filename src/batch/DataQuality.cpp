#include "DataQuality.h"

#include <cstdio>

#include "DetectorFindings.h"
#include "engine/JsonText.h"

namespace velk {

namespace {

// "1 line was" or "12 lines were".
std::string CountOf(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Was(std::int64_t count) {
    return count == 1 ? "was" : "were";
}

std::string Has(std::int64_t count) {
    return count == 1 ? "has" : "have";
}

std::string Is(std::int64_t count) {
    return count == 1 ? "is" : "are";
}

// A finding's sentence: `lead`, the name of the remedy, `tail`.
struct Sentence {
    std::string lead;
    Remedy remedy = Remedy::None;
    std::string tail;
};

class Findings {
  public:
    // Adds a finding for `count` when it found anything.
    void add(const char* code, const QualityCount& count, Sentence sentence) {
        if (count.Count > 0)
            list_.push_back({code, count.Count, count.FirstLine, std::move(sentence.lead),
                             sentence.remedy, std::move(sentence.tail)});
    }
    void add(const char* code, const QualityCount& count, std::string message) {
        add(code, count, Sentence{std::move(message), Remedy::None, {}});
    }
    // Adds a finding even for a count of 0.
    void always(const char* code, const QualityCount& count, std::string message) {
        list_.push_back({code, count.Count, count.FirstLine, std::move(message), Remedy::None, {}});
    }
    std::vector<QualityFinding> take() { return std::move(list_); }

  private:
    std::vector<QualityFinding> list_;
};

Sentence NoGateMessage(const QualityCount& c) {
    return {CountOf(c.Count, "continuation line", "continuation lines") + " " + Was(c.Count) +
                " dropped because the log sets no gate window (no \"Gate Width\" line and no "
                "DC reply), so widths read 0 and events look lower-fold than they are; give the "
                "board's gate width with ",
            Remedy::DefaultGate, "."};
}

// What accepting lines without a fix did: where it kept events, they are timed by
// the board's counter, whose wraps hide a long silence.
std::string AcceptedUnlockedTail(const PassTotals& state, bool neverLocked) {
    const std::int64_t accepted = state.Quality.UnlockedAccepted;
    if (accepted == 0)
        return std::string(
                   " was chosen but could accept none of them, as their timing status "
                   "shows more than a missing 1PPS; ") +
               (neverLocked ? "no event is valid." : "they were not counted as valid.");
    char period[32];
    std::snprintf(period, sizeof period, "%.1f",
                  CounterPeriodSeconds(EffectiveClockHz(state.Corrections)));
    const bool relative =
        state.Quality.Rebuilt.StartedWithoutFix || neverLocked || state.BeginDate == "000000";
    return " counted " + CountOf(accepted, "data line", "data lines") +
           " with status \"V\" as good and timed their events by the board's counter, " +
           (relative ? "so the times in the events file are run times from the first event, "
                       "not GPS time"
                     : "counted on from the event with a fix before them") +
           "; a silence longer than one counter period (" + period +
           " s) cannot be told from a shorter one.";
}

Sentence GpsUnlockedMessage(const PassTotals& state) {
    const QualityCount& c = state.Quality.GpsUnlocked;
    const bool accepted = state.Corrections.AcceptUnlockedGps;
    // Cut lines show no status, so they do not tell that the GPS ever locked.
    const bool neverLocked = c.Count + state.Quality.CutLine.Count == state.Counters.DataLines;
    std::string text =
        neverLocked ? "The GPS never locked: all " + CountOf(c.Count, "data line", "data lines") +
                          " " + Has(c.Count) + " a GPS status other than \"A\""
                    : CountOf(c.Count, "data line", "data lines") + " " + Has(c.Count) +
                          " a GPS status other than \"A\" (the GPS had no fix for a while)";
    constexpr Remedy kAccept = Remedy::AcceptUnlockedGps;
    if (accepted)
        return {text + "; ", kAccept, AcceptedUnlockedTail(state, neverLocked)};
    if (neverLocked)
        return {text + ", so no event is valid; give the antenna a view of the sky, or use ",
                kAccept, " to keep the events with the board's own times."};
    return {text + " and " + Was(c.Count) + " not counted as valid; use ", kAccept,
            " to keep their events with the board's own times."};
}

std::string CutLineMessage(const QualityCount& c) {
    const bool one = c.Count == 1;
    return CountOf(c.Count, "data line", "data lines") + (one ? " is" : " are") +
           " cut short (the last line of a capture stopped while the board was printing, or a "
           "line broken in transfer) and " +
           Was(c.Count) + " not counted as valid; nothing needs to be done unless there are many.";
}

std::string NoDataMessage() {
    return "No line of this file is a data line of the board: is this a board log? Check that "
           "the right file was chosen.";
}

// Every line read, from the first, when none of them is a data line.
QualityCount LinesWithoutData(const PassTotals& state) {
    return {state.RecordsRead, state.RecordsRead > 0 ? 1 : 0};
}

std::string TimingStatusMessage(const QualityCount& c) {
    return CountOf(c.Count, "data line", "data lines") + " " + Has(c.Count) +
           " a non-zero GPS timing status (the time was not updated from the GPS) and " +
           Was(c.Count) + " not counted as valid; check the GPS receiver and its antenna.";
}

Sentence TimeBackwardsMessage(const PassTotals& state) {
    const QualityCount& c = state.Quality.TimeBackwards;
    std::string text = CountOf(c.Count, "event", "events") + " " + Is(c.Count) +
                       " more than 0.5 s earlier than the event before, mostly where the "
                       "1PPS count changed before the time string";
    constexpr Remedy kFix = Remedy::FixTime;
    if (!state.Corrections.FixTime)
        return {text + "; use ", kFix, " to set their times right."};
    const std::int64_t left = state.Quality.BackwardsAfterFix;
    if (left == 0)
        return {text + "; ", kFix, " set them right."};
    if (state.Quality.TimesFixed == 0 || left >= c.Count)
        return {text + "; ", kFix,
                " could not set them right, as the log gives no means to correct them."};
    return {text + "; ", kFix,
            " set right all but " + std::to_string(left) +
                ", which the log gives no means to correct."};
}

Sentence DateRolloverMessage(const PassTotals& state) {
    const QualityCount& c = state.Quality.DateRollover;
    std::string text = CountOf(c.Count, "event", "events") + " " + Has(c.Count) +
                       " a date and time that disagree across midnight (the date rolled over "
                       "before the time or after it), which puts " +
                       (c.Count == 1 ? "it" : "them") + " a day off";
    const std::string them = c.Count == 1 ? "it" : "them";
    return {text + (state.Corrections.FixTime ? "; " : "; use "), Remedy::FixTime,
            (state.Corrections.FixTime ? " set " : " to set ") + them + " right."};
}

Sentence MissedPpsMessage(const PassTotals& state) {
    const QualityCount& c = state.Quality.MissedPps;
    const bool one = c.Count == 1;
    const std::string them = one ? "it" : "them";
    std::string text = CountOf(c.Count, "event", "events") + " " + Is(c.Count) +
                       " a second or more after " + (one ? "its" : "their") +
                       " 1PPS count (NanoSeconds of 10^9 or more)";
    const std::int64_t fixed = state.Quality.MissedPpsFixed;
    const std::string late =
        ": the board missed a 1PPS update while the time string moved on, "
        "so " +
        std::string(one ? "it is" : "they are") + " timed a second late";
    if (!state.Corrections.FixTime)
        return {text + late + "; use ", Remedy::FixTime, " to set " + them + " right."};
    if (fixed >= c.Count)
        return {text + late + "; ", Remedy::FixTime, " set " + them + " right."};
    return {text +
                ": where the time string moved on while the 1PPS count did not, an event is "
                "a second late; ",
            Remedy::FixTime,
            " set " + CountOf(fixed, "such event", "such events") +
                " right, and the time "
                "strings of the others agree with their 1PPS counts."};
}

std::string ClockFrequencyMessage(double hz) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "The board's clock measures %.3f MHz from its 1PPS counts, not 25 MHz, so "
                  "NanoSeconds, widths and lifetimes, which assume 25 MHz, are %.3f times too "
                  "large; divide them by that factor.",
                  hz / 1e6, hz / static_cast<double>(kNominalClockHz));
    return text;
}

std::string SplicedLineMessage(const QualityCount& c) {
    const bool one = c.Count == 1;
    return CountOf(c.Count, "line", "lines") +
           (one ? " would be a data line without its" : " would be data lines without their") +
           " first one to three characters (a prompt or keys typed while the board printed) "
           "and " +
           (one ? "was read as a header line" : "were read as header lines") +
           "; do not type while the board sends data.";
}

std::string DataGapMessage(const QualityCount& c) {
    return std::string(c.Count == 1 ? "Once" : std::to_string(c.Count) + " times") +
           " no data line came for more than 10 minutes of GPS time; check whether the board "
           "or the capture stopped, and leave the gap out of rates.";
}

std::string LongLineMessage(const QualityCount& c) {
    return CountOf(c.Count, "record line", "record lines") + " " + Is(c.Count) +
           " longer than 64 KiB and only the first 65536 bytes of each were read; the file "
           "may not be a board log, or its line ends may be missing.";
}

// Seconds of a log below which its clock is not judged.
constexpr std::int64_t kClockSecondsNeeded = 5;

bool ClockOffNominal(const ClockMeasure& clock) {
    return clock.Seconds >= kClockSecondsNeeded && !ClockInTolerance(clock.frequency());
}

}  // namespace

const std::string& RemedyWords::of(Remedy remedy) const {
    static const std::string kNone;
    switch (remedy) {
        case Remedy::DefaultGate:
            return defaultGate;
        case Remedy::AcceptUnlockedGps:
            return acceptUnlockedGps;
        case Remedy::FixTime:
            return fixTime;
        case Remedy::None:
            break;
    }
    return kNone;
}

std::string QualityFinding::message(const RemedyWords& words) const {
    return lead + words.of(remedy) + tail;
}

std::vector<QualityFinding> DataQualityFindings(const PassTotals& state) {
    const QualityCounters& q = state.Quality;
    Findings findings;
    if (state.Counters.DataLines == 0)
        findings.always("no-data", LinesWithoutData(state), NoDataMessage());
    findings.add("no-gate", q.NoGate, NoGateMessage(q.NoGate));
    findings.add("gps-unlocked", q.GpsUnlocked, GpsUnlockedMessage(state));
    findings.add("cut-line", q.CutLine, CutLineMessage(q.CutLine));
    findings.add("timing-status", q.TimingStatus, TimingStatusMessage(q.TimingStatus));
    findings.add("time-backwards", q.TimeBackwards, TimeBackwardsMessage(state));
    findings.add("date-rollover", q.DateRollover, DateRolloverMessage(state));
    findings.add("missed-pps", q.MissedPps, MissedPpsMessage(state));
    if (ClockOffNominal(q.Clock))
        findings.add("clock-frequency", {q.Clock.Seconds, q.Clock.FirstLine},
                     ClockFrequencyMessage(q.Clock.frequency()));
    findings.add("spliced-line", q.SplicedLine, SplicedLineMessage(q.SplicedLine));
    findings.add("data-gap", q.DataGap, DataGapMessage(q.DataGap));
    findings.add("long-line", q.LongLine, LongLineMessage(q.LongLine));
    std::vector<QualityFinding> list = findings.take();
    for (QualityFinding& finding : DetectorFindings(state))
        list.push_back(std::move(finding));
    return list;
}

std::vector<std::string> AppliedCorrections(const PassTotals& state) {
    const CorrectionOptions& options = state.Corrections;
    const QualityCounters& q = state.Quality;
    std::vector<std::string> applied;
    if (options.DefaultGateNs != 0 && (q.DefaultGateLines > 0 || !state.Setup.GateFromLog)) {
        applied.push_back("gate window of " + std::to_string(options.DefaultGateNs) +
                          " ns where the log sets none (" +
                          CountOf(q.DefaultGateLines, "continuation line", "continuation lines") +
                          " joined events)");
    }
    if (options.AcceptUnlockedGps && q.UnlockedAccepted > 0) {
        applied.push_back("GPS status \"V\" accepted (" +
                          CountOf(q.UnlockedAccepted, "data line", "data lines") + ")");
    }
    if (options.FixTime && q.TimesFixed > 0)
        applied.push_back("event times set right (" + CountOf(q.TimesFixed, "event", "events") +
                          ")");
    return applied;
}

std::string QualityJsonMember(const std::vector<QualityFinding>& findings,
                              const RemedyWords& words) {
    std::string out = "\"quality\": [";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const QualityFinding& f = findings[i];
        out += i == 0 ? "\n  {" : ",\n  {";
        out += "\"code\": ";
        out += JsonString(f.code);
        out += ", \"count\": " + std::to_string(f.count);
        out += ", \"first_line\": " + std::to_string(f.firstLine);
        out += ", \"message\": ";
        out += JsonString(f.message(words));
        out += "}";
    }
    out += findings.empty() ? "]" : "\n]";
    return out;
}

std::string QualityReportText(const std::vector<QualityFinding>& findings,
                              const std::vector<std::string>& corrections,
                              const RemedyWords& words) {
    std::string out;
    if (findings.empty()) {
        out = "Data quality: no findings\n";
    } else {
        out = "Data quality: " +
              CountOf(static_cast<std::int64_t>(findings.size()), "finding", "findings") + "\n";
        for (const QualityFinding& f : findings) {
            out += "  " + f.code + ": " + std::to_string(f.count) + ", first at line " +
                   std::to_string(f.firstLine) + "\n";
            out += "    " + f.message(words) + "\n";
        }
    }
    if (!corrections.empty()) {
        out += "Corrections applied:\n";
        for (const std::string& c : corrections)
            out += "  " + c + "\n";
    }
    return out;
}

}  // namespace velk
