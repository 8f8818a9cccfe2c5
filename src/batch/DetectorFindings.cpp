/*
 * Reports detector problems seen across the whole run rather than on single lines: channels that
 * never fired, steps in the event rate, after-pulses, a gate too short for the lifetimes sought,
 * and setup changes after the data began. Each Add step appends at most one finding, in a fixed
 * order, and every finding has Remedy::None. DeadChannels needs some channel marked enabled, while
 * SilentChannels needs none marked, so at most one "dead-channel" finding appears.
 */
#include "DetectorFindings.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "analysis/LifetimeFit.h"

namespace velk {

namespace {

// Fewer completed events than this tell nothing about a channel that never fired.
constexpr std::int64_t kDeadChannelEvents = 100;
// Fewer events of a channel than this tell nothing about its after-pulses.
constexpr std::int64_t kAfterPulseEvents = 50;
// After-pulses in more than this share of a channel's events inflate its counts.
constexpr double kAfterPulseShare = 0.10;

std::string ChannelName(int n) {
    return "Ch " + std::to_string(n);
}

// "Ch 2", "Ch 2 and Ch 4", "Ch 1, Ch 2 and Ch 4".
std::string ListOf(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Items after the first are joined with ", ", except the last, which is joined with " and
        // ". An empty list gives "" and one item stands alone.
        if (i > 0)
            text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

QualityFinding Finding(const char* code, std::int64_t count, std::int64_t firstLine,
                       std::string message) {
    // Detector findings carry the whole sentence as lead, with no remedy and an empty tail.
    return {code, count, firstLine, std::move(message), Remedy::None, {}};
}

// ---- dead-channel -------------------------------------------------------------

bool AnyEnabled(const DaqSetup& setup) {
    // An all-false ChEnabled is read as the log not naming its enabled channels; SilentChannels
    // relies on this.
    for (bool enabled : setup.ChEnabled)
        if (enabled)
            return true;
    return false;
}

// Enabled channels without a single trigger, when the other channels have some.
std::vector<int> DeadChannels(const PassTotals& state) {
    const RunCounters& c = state.Counters;
    std::vector<int> dead;
    // Fewer than kDeadChannelEvents completed events, or no enabled list, gives no verdict.
    if (!AnyEnabled(state.Setup) || c.EventsCompleted < kDeadChannelEvents)
        return dead;
    // ChTriggerCount is indexed from 1 to kChannels, while ChEnabled is indexed from 0.
    for (int n = 1; n <= kChannels; ++n)
        if (state.Setup.ChEnabled[n - 1] && c.ChTriggerCount[n] == 0)
            dead.push_back(n);
    // If nothing triggered at all, no single channel is blamed, and the list is cleared.
    const bool othersFired = c.TriggersTotal > 0;
    if (!othersFired)
        dead.clear();
    return dead;
}

void AddDeadChannel(std::vector<QualityFinding>& findings, const PassTotals& state) {
    const std::vector<int> dead = DeadChannels(state);
    if (dead.empty())
        return;
    std::vector<std::string> names;
    for (int n : dead)
        names.push_back(ChannelName(n));
    const bool one = dead.size() == 1;
    const std::int64_t events = state.Counters.EventsCompleted;
    // The count is the completed events, and the first line is where the enabled channels were
    // set.
    findings.push_back(
        Finding("dead-channel", events, state.Quality.Setup.EnabledLine,
                ListOf(names) + (one ? " is" : " are") + " enabled but never triggered in " +
                    std::to_string(events) + (events == 1 ? " event" : " events") +
                    " while the other channels did, so " + (one ? "its" : "their") +
                    " efficiency and the coincidence counts are meaningless; check " +
                    (one ? "its" : "their") + " cable, high voltage and threshold, or disable " +
                    (one ? "it." : "them.")));
}

// When the log does not say which channels are enabled: channels without a single
// hit while another has at least kBusyChannelTriggers.
constexpr std::int64_t kBusyChannelTriggers = 1000;

std::vector<int> SilentChannels(const PassTotals& state) {
    const RunCounters& c = state.Counters;
    std::vector<int> silent;
    if (AnyEnabled(state.Setup) || c.EventsCompleted < kDeadChannelEvents)
        return silent;
    // A silent channel only stands out when another channel reached kBusyChannelTriggers triggers.
    std::int64_t busiest = 0;
    for (int n = 1; n <= kChannels; ++n)
        busiest = std::max(busiest, c.ChTriggerCount[n]);
    if (busiest < kBusyChannelTriggers)
        return silent;
    // Without an enabled list, every channel with zero triggers is listed, whether or not it was
    // connected.
    for (int n = 1; n <= kChannels; ++n)
        if (c.ChTriggerCount[n] == 0)
            silent.push_back(n);
    return silent;
}

// 62835 as "62,835".
std::string Grouped(std::int64_t n) {
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const std::size_t left = digits.size() - i;
        // A comma goes before each digit whose remaining count, itself included, is a multiple of
        // 3, but never straight after a minus sign. For 62835, i = 2 leaves 3 digits, giving
        // "62,835". For -123456 the comma after '-' is skipped, giving "-123,456".
        if (i > 0 && left % 3 == 0 && digits[i - 1] != '-')
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

void AddSilentChannel(std::vector<QualityFinding>& findings, const PassTotals& state) {
    const std::vector<int> silent = SilentChannels(state);
    if (silent.empty())
        return;
    std::vector<std::string> names;
    for (int n : silent)
        names.push_back(ChannelName(n));
    const bool one = silent.size() == 1;
    const std::int64_t events = state.Counters.EventsCompleted;
    findings.push_back(Finding(
        "dead-channel", events, 1,
        ListOf(names) + (one ? " has" : " have") + " no hits in " + Grouped(events) +
            " events while the other channels have thousands, and the log does not say which "
            "channels are enabled. If " +
            (one ? "it is" : "they are") + " connected, check " + (one ? "its" : "their") +
            " cable, high voltage and threshold; if not, leave " + (one ? "it" : "them") +
            " out of the efficiencies and the coincidence counts."));
}

// ---- rate-step ----------------------------------------------------------------

// "2026-12-13 14:05:09 UTC" from the GPS date "131226" and time "140509.123"; the
// fields as they stand when they are not all digits.
std::string GpsDateTime(const FixedText<6>& date, const FixedText<10>& time) {
    const std::string d = date.str();
    const std::string t = time.str();
    const auto digits = [](const std::string& s, std::size_t n) {
        // Only the first n characters must be digits, so the time "140509.123" passes and its
        // fraction is dropped.
        return s.size() >= n && s.find_first_not_of("0123456789") >= n;
    };
    if (!digits(d, 6) || !digits(t, 6))
        return d + " " + t;
    // The date is day, month, two-digit year, reordered as "20YY-MM-DD".
    return "20" + d.substr(4, 2) + "-" + d.substr(2, 2) + "-" + d.substr(0, 2) + " " +
           t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 2) + " UTC";
}

std::string PerMinute(std::int64_t events, std::int64_t intervals) {
    char text[32];
    // This is events per minute over `intervals` intervals of kRateIntervalSeconds each: events ×
    // 60 / (seconds per interval × intervals).
    std::snprintf(text, sizeof text, "%.1f",
                  static_cast<double>(events) * 60.0 /
                      (static_cast<double>(kRateIntervalSeconds) * static_cast<double>(intervals)));
    return text;
}

// "from 10.0 to 130.2 events per minute at line 12 (…) for about 9.0 hours, back at
// line 3456 (…)".
std::string EpisodeText(const RateEpisode& e) {
    char hours[32];
    std::snprintf(hours, sizeof hours, "%.1f",
                  static_cast<double>(e.DuringIntervals * kRateIntervalSeconds) / 3600.0);
    std::string text = "from " + PerMinute(e.BeforeEvents, e.BeforeIntervals) + " to " +
                       PerMinute(e.DuringEvents, e.DuringIntervals) +
                       " events per minute at line " + std::to_string(e.StartLine) + " (" +
                       GpsDateTime(e.StartDate, e.StartTime) + ") for about " + hours + " hours, ";
    // An EndLine of 0 means the rate never came back before the log ended.
    if (e.EndLine == 0)
        return text + "to the end of the log";
    return text + "back by line " + std::to_string(e.EndLine) + " (" +
           GpsDateTime(e.EndDate, e.EndTime) + ")";
}

void AddRateStep(std::vector<QualityFinding>& findings, const RateWatch& rate) {
    if (rate.Episodes == 0)
        return;
    // EpisodeList may hold fewer episodes than were counted. Those beyond it are summed up as "and
    // N more times".
    const std::size_t told =
        std::min(static_cast<std::size_t>(rate.Episodes), rate.EpisodeList.size());
    std::string episodes;
    for (std::size_t k = 0; k < told; ++k)
        episodes += (k == 0 ? "" : "; then ") + EpisodeText(rate.EpisodeList[k]);
    if (rate.Episodes > static_cast<std::int64_t>(told))
        episodes += "; and " + std::to_string(rate.Episodes - static_cast<std::int64_t>(told)) +
                    " more times";
    // The count is every episode, and the first line is the start of the first listed one.
    findings.push_back(Finding(
        "rate-step", rate.Episodes, rate.EpisodeList[0].StartLine,
        "The event rate stepped " + episodes +
            ", far beyond chance (more than 5 standard deviations from the 10-minute intervals "
            "around): a high voltage or a threshold changed; analyse the runs before, during and "
            "after apart."));
}

// ---- after-pulses -------------------------------------------------------------

// Events in which channel `n` triggered: its triggers less its repeated rising edges.
std::int64_t ChannelEvents(const PassTotals& state, int n) {
    // Repeated rising edges within an event are removed, so a channel is counted once per event.
    return state.Counters.ChTriggerCount[n] - state.Quality.AfterPulses.Repeats[n];
}

std::string Percent(std::int64_t part, std::int64_t whole) {
    char text[16];
    // Called only with a whole of at least kAfterPulseEvents, so it never divides by zero here.
    std::snprintf(text, sizeof text, "%.0f%%",
                  100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

void AddAfterPulses(std::vector<QualityFinding>& findings, const PassTotals& state) {
    const AfterPulseWatch& watch = state.Quality.AfterPulses;
    std::vector<std::string> names;
    std::vector<std::string> shares;
    std::int64_t events = 0;
    for (int n = 1; n <= kChannels; ++n) {
        const std::int64_t of = ChannelEvents(state, n);
        // The share must be strictly above 10%. With 200 events, 21 after-pulse events (10.5%) are
        // reported, but 20 (exactly 10%) are not.
        if (of < kAfterPulseEvents ||
            static_cast<double>(watch.Events[n]) <= kAfterPulseShare * static_cast<double>(of))
            continue;
        names.push_back(ChannelName(n));
        shares.push_back(Percent(watch.Events[n], of));
        // The finding's count sums the after-pulse events of the reported channels only.
        events += watch.Events[n];
    }
    if (names.empty())
        return;
    const bool one = names.size() == 1;
    findings.push_back(
        Finding("after-pulses", events, watch.FirstLine,
                ListOf(names) + " rose again 30-300 ns after a rising edge in " + ListOf(shares) +
                    " of " + (one ? "its" : "their") +
                    " events (after-pulses of the photomultiplier), so " + (one ? "its" : "their") +
                    " trigger counts and the short lifetime candidates are inflated; lower " +
                    (one ? "its" : "their") +
                    " high voltage or raise the threshold, and fit lifetimes from above 300 ns."));
}

// ---- short-gate ---------------------------------------------------------------

// The gate to set: 10 µs, or the longest lifetime sought when that is longer.
std::string GateNeeded(std::int32_t maxLifetime) {
    // Lifetimes up to kDecayGateNs need only the standard gate. Longer ones add their own length
    // as a minimum.
    if (maxLifetime <= kDecayGateNs)
        return "10 microseconds (" + std::to_string(kDecayGateNs) + " ns) or more";
    return "10 microseconds or more, and at least " + std::to_string(maxLifetime) +
           " ns to reach the longest lifetime sought";
}

void AddShortGate(std::vector<QualityFinding>& findings, const PassTotals& state) {
    const SetupWatch& watch = state.Quality.Setup;
    // An unknown gate (0 or less), or one at least as long as MaxLifetime, gives no finding.
    if (watch.LongestGate <= 0 || watch.LongestGate >= state.MaxLifetime)
        return;
    findings.push_back(Finding(
        "short-gate", state.Counters.ValidEvents, watch.LongestGateLine,
        "The gate of " + std::to_string(watch.LongestGate) +
            " ns is shorter than the longest lifetime sought (" +
            std::to_string(state.MaxLifetime) + " ns): " + ShortGateWords(watch.LongestGate) +
            "; a muon decays microseconds after it stops; set the board's gate to " +
            GateNeeded(state.MaxLifetime) + "."));
}

// ---- setup-changed ------------------------------------------------------------

void AddSetupChanged(std::vector<QualityFinding>& findings, const QualityCount& changed) {
    // Only lines that changed the setup after data began are counted, and the first of them is
    // named in the text.
    if (changed.Count == 0)
        return;
    const bool one = changed.Count == 1;
    findings.push_back(Finding(
        "setup-changed", changed.Count, changed.FirstLine,
        std::to_string(changed.Count) + (one ? " line" : " lines") + " after the data began " +
            (one ? "changes" : "change") +
            " the board's setup (a setup key or a register write), "
            "first at line " +
            std::to_string(changed.FirstLine) +
            ", so the events before and after were taken with different settings; analyse them "
            "apart, or check that the change was meant."));
}

}  // namespace

std::vector<QualityFinding> DetectorFindings(const PassTotals& state) {
    std::vector<QualityFinding> findings;
    // This order fixes the order of the detector findings at the end of the quality list.
    AddDeadChannel(findings, state);
    AddSilentChannel(findings, state);
    AddRateStep(findings, state.Quality.Rate);
    AddAfterPulses(findings, state);
    AddShortGate(findings, state);
    AddSetupChanged(findings, state.Quality.Setup.Changed);
    return findings;
}

}  // namespace velk
