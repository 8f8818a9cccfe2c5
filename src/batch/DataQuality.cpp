/*
 * Turns one pass's PassTotals into data-quality findings. Each message builder makes one sentence,
 * split as lead, Remedy and tail, for one counter. The Findings collector keeps those with a
 * nonzero count, and no-data is kept even at zero. Time findings that a wrong clock explains are
 * then dropped, and DetectorFindings are appended after them. RemedyWords lets each front end name
 * the remedy when message() joins the three parts. The same list is rendered as a JSON member or
 * as report text, and AppliedCorrections separately lists the corrections that changed something.
 */
#include "DataQuality.h"

#include <cstdio>

#include "DetectorFindings.h"
#include "engine/BoardClock.h"
#include "engine/JsonText.h"

namespace velk {

namespace {

// "1 line was" or "12 lines were".
std::string CountOf(std::int64_t count, const char* one, const char* many) {
    // Only exactly 1 takes the singular: 0 gives "0 lines", and so does a negative count.
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Verb agreement, singular for exactly 1 as in CountOf, so number and verb always match.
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

// Findings are kept in the order add() is called, which becomes the order of the final list.
// take() moves the list out and is called once, after the last add.
class Findings {
  public:
    // Adds a finding for `count` when it found anything.
    void add(const char* code, const QualityCount& count, Sentence sentence) {
        // A zero count drops the sentence even though it was already built. Every builder runs
        // before this check, so none may assume Count > 0.
        if (count.Count > 0)
            list_.push_back({code, count.Count, count.FirstLine, std::move(sentence.lead),
                             sentence.remedy, std::move(sentence.tail)});
    }
    // For a plain message: the whole text is the lead, with no remedy and an empty tail.
    void add(const char* code, const QualityCount& count, std::string message) {
        add(code, count, Sentence{std::move(message), Remedy::None, {}});
    }
    // Adds a finding even for a count of 0.
    void always(const char* code, const QualityCount& count, std::string message) {
        // Used for no-data, whose count is every record read and can be 0 for an empty file.
        list_.push_back({code, count.Count, count.FirstLine, std::move(message), Remedy::None, {}});
    }
    std::vector<QualityFinding> take() { return std::move(list_); }

  private:
    std::vector<QualityFinding> list_;
};

// The remedy depends on the setup. If register writes set a gate, the old-board reading is named,
// since it takes that gate. Otherwise the user is asked to give a gate with the default-gate
// remedy.
Sentence NoGateMessage(const PassTotals& state) {
    const QualityCount& c = state.Quality.NoGate;
    std::string text =
        CountOf(c.Count, "continuation line", "continuation lines") + " " + Was(c.Count) +
        " dropped because the log sets no gate window (no \"Gate Width\" line and no "
        "DC reply), so widths read 0 and events look lower-fold than they are; ";
    const std::int32_t registerGate = state.Setup.RegisterGateNs;
    // A gate of 0 or less means the register writes gave none, so the second remedy applies.
    if (registerGate > 0)
        return {text + "its register writes (@0002, @0003) set a gate of " +
                    std::to_string(registerGate) + " ns, which ",
                Remedy::OldBoard, " reads."};
    return {text + "give the board's gate width with ", Remedy::DefaultGate, "."};
}

// What accepting lines without a fix did: where it kept events, they are timed by
// the board's counter, whose wraps hide a long silence.
std::string AcceptedUnlockedTail(const PassTotals& state, bool neverLocked) {
    // Zero accepted means the option was on but every unlocked line had other timing faults too.
    const std::int64_t accepted = state.Quality.UnlockedAccepted;
    if (accepted == 0)
        return std::string(
                   " was chosen but could accept none of them, as their timing status "
                   "shows more than a missing 1PPS; ") +
               (neverLocked ? "no event is valid." : "they were not counted as valid.");
    // The counter period is printed with one decimal and comes from the timing clock of the pass's
    // ClockHz.
    char period[32];
    std::snprintf(period, sizeof period, "%.1f",
                  CounterPeriodSeconds(TimingClockHz(state.ClockHz)));
    // Times are run times rather than GPS times when no fix anchors them. That is when the run
    // began unfixed, never locked, or its begin date reads "000000".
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
    // There are three sentences: the option was used, it was not used and nothing is valid, or it
    // was not used and only some lines were lost.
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
    // The verb is spelled out here; Is(c.Count) would give the same result.
    return CountOf(c.Count, "data line", "data lines") + (one ? " is" : " are") +
           " cut short (the last line of a capture stopped while the board was printing, or a "
           "line broken in transfer) and " +
           Was(c.Count) + " not counted as valid; nothing needs to be done unless there are many.";
}

std::string NoDataMessage(const QualityCounters& q) {
    // A UTF-16 file gets its own advice, because none of its bytes read as the board's text.
    if (q.Utf16)
        return "This file is UTF-16 text (a text editor's \"Unicode\" save), not the plain text "
               "the board writes, so none of its lines can be read: open it in the editor and "
               "save it again as plain text (ANSI or UTF-8), or convert it with iconv -f UTF-16 "
               "-t UTF-8, and read that copy.";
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

// Status 2 on every such line is the older series' mark of a line that more of its
// event follows, not a fault of the GPS.
Sentence TimingStatusSentence(const PassTotals& state) {
    const QualityCount& c = state.Quality.TimingStatus;
    // The old-board remedy is offered only when every timing-status line had status 2. One line
    // with another status gives the generic GPS advice.
    if (state.Quality.TimingStatusTwo != c.Count)
        return {TimingStatusMessage(c), Remedy::None, {}};
    return {CountOf(c.Count, "data line", "data lines") + " " + Has(c.Count) +
                " timing status 2 and " + Was(c.Count) +
                " not counted as valid; a board of the older series writes it on each line "
                "that more of its event follows, and ",
            Remedy::OldBoard, " counts such lines as good."};
}

Sentence TimeBackwardsMessage(const PassTotals& state) {
    const QualityCount& c = state.Quality.TimeBackwards;
    std::string text = CountOf(c.Count, "event", "events") + " " + Is(c.Count) +
                       " more than 0.5 s earlier than the event before, mostly where the "
                       "1PPS count changed before the time string";
    constexpr Remedy kFix = Remedy::FixTime;
    // Without the time correction, the user is told to use it. With it, the sentence depends on
    // how many backward events remain after the fix.
    if (!state.Corrections.FixTime)
        return {text + "; use ", kFix, " to set their times right."};
    const std::int64_t left = state.Quality.BackwardsAfterFix;
    if (left == 0)
        return {text + "; ", kFix, " set them right."};
    // The sentence says none were set right when nothing was fixed at all, or when no fewer events
    // remain than were found.
    if (state.Quality.TimesFixed == 0 || left >= c.Count)
        return {text + "; ", kFix, " set none of them right, as the log gives no means to."};
    // This is the partial case. For example, 10 backward events with 3 left read "set right all
    // but 3".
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
    // The same remedy is named either way; only "use … to set" versus "… set" changes with whether
    // the correction ran.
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
    // All late events were fixed, so the first explanation still stands for them all.
    if (fixed >= c.Count)
        return {text + late + "; ", Remedy::FixTime, " set " + them + " right."};
    // Only some were fixed. The sentence then explains that the rest were not late, since their
    // time strings agree with their 1PPS counts.
    return {text +
                ": where the time string moved on while the 1PPS count did not, an event is "
                "a second late; ",
            Remedy::FixTime,
            " set " + CountOf(fixed, "such event", "such events") +
                " right, and the time "
                "strings of the others agree with their 1PPS counts."};
}

std::string PpsAheadMessage(const QualityCount& c) {
    const bool one = c.Count == 1;
    return CountOf(c.Count, "event", "events") + " " + Has(c.Count) + " a 1PPS count newer than " +
           (one ? "its" : "their") +
           " trigger count: a 1PPS pulse came between the trigger and the writing of " +
           (one ? "its line, so it is" : "their lines, so they are") +
           " timed from the pulse before; nothing needs to be done.";
}

// The clock a pass timed its events by, in Hz.
double PassClock(const PassTotals& state) {
    // A ClockHz of 0 means the pass used the nominal clock.
    return static_cast<double>(state.ClockHz != 0 ? state.ClockHz : kNominalClockHz);
}

std::string MegaHertz(double hz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f MHz", hz / 1e6);
    return text;
}

// Declared ahead because ClockFrequencyMessage needs it before its definition.
bool ClockExplainsTimeFaults(const PassTotals& state);

Sentence ClockFrequencyMessage(const PassTotals& state) {
    const ClockMeasure& clock = state.Quality.Clock;
    const double hz = clock.frequency();
    // The factor is the measured clock over the clock the pass used. For example, ClockHz
    // 40,000,000 against a measured 41,000,000 Hz gives 1.025, "times too large".
    const double factor = hz / PassClock(state);
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.3f", factor);
    // When the pass used the nominal clock, the assumed clock is written as the literal "25 MHz"
    // rather than formatted.
    const std::string assumed = state.ClockHz != 0 ? MegaHertz(PassClock(state)) : "25 MHz";
    return {"Over " + CountOf(clock.Seconds, "second", "seconds") +
                " measured from its 1PPS counts the board's clock runs at " + MegaHertz(hz) +
                ", not " + assumed + ", so NanoSeconds, widths and lifetimes, which assume " +
                assumed + ", are " + ratio + " times too " + (factor >= 1 ? "large" : "small") +
                "; for a board of the older series, ",
            Remedy::OldBoard,
            " times them by the board's own clock." +
                std::string(ClockExplainsTimeFaults(state)
                                ? " Until then events cannot be judged a second late or out of "
                                  "order, and none is reported so."
                                : "")};
}

Sentence SplicedLineMessage(const QualityCount& c, std::int64_t afterPrompt) {
    const bool one = c.Count == 1;
    std::string text =
        CountOf(c.Count, "line", "lines") +
        (one ? " would be a data line without its" : " would be data lines without their");
    // The old-board remedy alone fits only when every spliced line followed the board's prompt.
    if (afterPrompt == c.Count)
        return {text + " leading prompts \">\" of the board and " +
                    (one ? "was read as a header line" : "were read as header lines") +
                    "; a board of the older series prints them, and ",
                Remedy::OldBoard, " reads such lines as data lines."};
    return {text +
                " first one to three characters (a prompt or keys typed while the board "
                "printed) and " +
                (one ? "was read as a header line" : "were read as header lines") +
                "; do not type while the board sends data" +
                (afterPrompt > 0 ? ", and for the board's own prompts \">\" use " : "."),
            afterPrompt > 0 ? Remedy::OldBoard : Remedy::None, afterPrompt > 0 ? "." : ""};
}

std::string DataGapMessage(const QualityCount& c) {
    // A single gap reads "Once", and more read "N times".
    return std::string(c.Count == 1 ? "Once" : std::to_string(c.Count) + " times") +
           " no data line came for more than 10 minutes of GPS time; check whether the board "
           "or the capture stopped, and leave the gap out of rates.";
}

std::string LongLineMessage(const QualityCount& c) {
    return CountOf(c.Count, "record line", "record lines") + " " + Is(c.Count) +
           " longer than 64 KiB and only the first 65536 bytes of each were read; the file "
           "may not be a board log, or its line ends may be missing.";
}

std::string BadStatusLineMessage(const QualityCount& c) {
    return CountOf(c.Count, "line", "lines") +
           " named a status, scaler, pressure or "
           "temperature record (ST, DS, BA or TH) but could not be read as one, and " +
           Was(c.Count) +
           " left out of the flux study; the line may be cut, or the board's firmware "
           "writes another form.";
}

// Seconds of a log below which its clock is not judged.
constexpr std::int64_t kClockSecondsNeeded = 5;

// The measured clock differs from the one the pass timed its events by.
bool ClockOffNominal(const PassTotals& state) {
    const ClockMeasure& clock = state.Quality.Clock;
    const double assumed = PassClock(state);
    // The measured frequency is rescaled by nominal over assumed before the tolerance check. A
    // measured clock equal to the one the pass assumed therefore lands exactly on the nominal
    // value. Logs shorter than kClockSecondsNeeded seconds are never judged.
    return clock.Seconds >= kClockSecondsNeeded &&
           !ClockInTolerance(clock.frequency() * static_cast<double>(kNominalClockHz) / assumed);
}

// Whether the time checks judged the events by another clock than the board's: so
// they were, unless the log told its clock while the run was timed by 25 MHz.
bool ClockExplainsTimeFaults(const PassTotals& state) {
    // The one case excluded is a run timed by the nominal clock (ClockHz 0) whose log announced a
    // clock of its own.
    return ClockOffNominal(state) && (state.ClockHz != 0 || state.AnnouncedClockHz == 0);
}

// Events a second late or out of order by the wrong clock alone cannot be told from
// real ones; clock-frequency explains them, and they are not reported again.
std::vector<QualityFinding> WithoutClockArtefacts(const PassTotals& state,
                                                  std::vector<QualityFinding> findings) {
    if (ClockExplainsTimeFaults(state)) {
        std::erase_if(findings, [](const QualityFinding& f) {
            // These codes must match the strings passed to add() in DataQualityFindings, or the
            // filter silently stops working.
            return f.code == "missed-pps" || f.code == "time-backwards";
        });
    }
    return findings;
}

}  // namespace

const std::string& RemedyWords::of(Remedy remedy) const {
    // A static empty string lets None, and any value outside the switch, return a reference that
    // outlives the call.
    static const std::string kNone;
    switch (remedy) {
        case Remedy::DefaultGate:
            return defaultGate;
        case Remedy::AcceptUnlockedGps:
            return acceptUnlockedGps;
        case Remedy::FixTime:
            return fixTime;
        case Remedy::OldBoard:
            return oldBoard;
        case Remedy::None:
            break;
    }
    return kNone;
}

std::string QualityFinding::message(const RemedyWords& words) const {
    // For Remedy::None this is just lead and tail joined.
    return lead + words.of(remedy) + tail;
}

std::vector<QualityFinding> DataQualityFindings(const PassTotals& state) {
    const QualityCounters& q = state.Quality;
    Findings findings;
    // No-data is reported whenever no data line was found, even if no record was read at all.
    if (state.Counters.DataLines == 0)
        findings.always("no-data", LinesWithoutData(state), NoDataMessage(q));
    findings.add("no-gate", q.NoGate, NoGateMessage(state));
    findings.add("gps-unlocked", q.GpsUnlocked, GpsUnlockedMessage(state));
    findings.add("cut-line", q.CutLine, CutLineMessage(q.CutLine));
    findings.add("timing-status", q.TimingStatus, TimingStatusSentence(state));
    findings.add("time-backwards", q.TimeBackwards, TimeBackwardsMessage(state));
    findings.add("date-rollover", q.DateRollover, DateRolloverMessage(state));
    findings.add("missed-pps", q.MissedPps, MissedPpsMessage(state));
    findings.add("pps-ahead", q.PpsAhead, PpsAheadMessage(q.PpsAhead));
    // Clock-frequency is added only when off nominal. Its count is the seconds measured, and its
    // first line is where the measuring began.
    if (ClockOffNominal(state))
        findings.add("clock-frequency", {q.Clock.Seconds, q.Clock.FirstLine},
                     ClockFrequencyMessage(state));
    findings.add("spliced-line", q.SplicedLine,
                 SplicedLineMessage(q.SplicedLine, q.SplicedAfterPrompt));
    findings.add("data-gap", q.DataGap, DataGapMessage(q.DataGap));
    findings.add("long-line", q.LongLine, LongLineMessage(q.LongLine));
    findings.add("bad-status-line", q.BadStatusLine, BadStatusLineMessage(q.BadStatusLine));
    // The clock filter runs before the detector findings are appended, so those are never removed
    // by it and always come last.
    std::vector<QualityFinding> list = WithoutClockArtefacts(state, findings.take());
    for (QualityFinding& finding : DetectorFindings(state))
        list.push_back(std::move(finding));
    return list;
}

std::vector<std::string> AppliedCorrections(const PassTotals& state) {
    const CorrectionOptions& options = state.Corrections;
    const QualityCounters& q = state.Quality;
    std::vector<std::string> applied;
    // The default gate counts as applied when some continuation lines used it, or when the log
    // gave no gate of its own.
    if (options.DefaultGateNs != 0 && (q.DefaultGateLines > 0 || !state.Setup.GateFromLog)) {
        // Register writes give way to the gate the user gives; the report says which won.
        const std::int32_t registers = state.Setup.RegisterGateNs;
        // When register writes also set a gate, the text says the user's gate won over them.
        const std::string where = registers > 0
                                      ? " as given, over the " + std::to_string(registers) +
                                            " ns that the log's register writes set ("
                                      : " where the log sets none (";
        applied.push_back("gate window of " + std::to_string(options.DefaultGateNs) + " ns" +
                          where +
                          CountOf(q.DefaultGateLines, "continuation line", "continuation lines") +
                          " joined events)");
    }
    if (options.AcceptUnlockedGps && q.UnlockedAccepted > 0) {
        applied.push_back("GPS status \"V\" accepted (" +
                          CountOf(q.UnlockedAccepted, "data line", "data lines") + ")");
    }
    // A nonzero ClockHz means the pass timed everything by that clock rather than the nominal one.
    if (state.ClockHz != 0)
        applied.push_back("times, widths and lifetimes by a clock of " +
                          std::to_string(state.ClockHz) + " Hz");
    // The old-board reading is listed when it changed lines or supplied the gate from register
    // writes.
    if (options.OldBoard && (q.OldBoardLines > 0 || state.Setup.GateFromRegisters)) {
        std::string read = "read as a board of the older series (" +
                           CountOf(q.OldBoardLines, "line", "lines") + " with timing status 2";
        if (state.Setup.GateFromRegisters)
            read += ", a gate of " + std::to_string(state.Setup.GateWindow) +
                    " ns from register writes";
        applied.push_back(read + ")");
    }
    // Time fixes are listed only when at least one event time was changed.
    if (options.FixTime && q.TimesFixed > 0)
        applied.push_back("event times set right (" + CountOf(q.TimesFixed, "event", "events") +
                          ")");
    return applied;
}

std::string QualityJsonMember(const std::vector<QualityFinding>& findings,
                              const RemedyWords& words) {
    // An empty list gives "\"quality\": []". Otherwise each object starts on its own line with two
    // spaces of indent, and the closing bracket sits on a new line.
    std::string out = "\"quality\": [";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const QualityFinding& f = findings[i];
        out += i == 0 ? "\n  {" : ",\n  {";
        out += "\"code\": ";
        out += JsonString(f.code);
        out += ", \"count\": " + std::to_string(f.count);
        out += ", \"first_line\": " + std::to_string(f.firstLine);
        out += ", \"message\": ";
        // The message is rendered with the caller's remedy words before JSON escaping.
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
    // With no findings the header says so, but corrections may still follow.
    if (findings.empty()) {
        out = "Data quality: no findings\n";
    } else {
        out = "Data quality: " +
              CountOf(static_cast<std::int64_t>(findings.size()), "finding", "findings") + "\n";
        for (const QualityFinding& f : findings) {
            // Each finding takes two lines: code, count and first line, then its sentence indented
            // further.
            out += "  " + f.code + ": " + std::to_string(f.count) + ", first at line " +
                   std::to_string(f.firstLine) + "\n";
            out += "    " + f.message(words) + "\n";
        }
    }
    // The corrections section appears only when at least one correction changed something.
    if (!corrections.empty()) {
        out += "Corrections applied:\n";
        for (const std::string& c : corrections)
            out += "  " + c + "\n";
    }
    return out;
}

}  // namespace velk
