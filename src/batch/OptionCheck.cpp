/*
 * Turns the text a user typed for each batch option into a value, or into an OptionRefusal worded
 * with the names one front end gives in OptionWords. The Read functions parse through ParseLimit
 * and share the range tests and refusal builders below with CheckBatchOptions, which checks values
 * already set on a run. Each Read writes its out-parameter only when it accepts the text. Blank
 * text stands for the default of the gate, the fit start and the clock.
 */
#include "OptionCheck.h"

#include <cctype>

#include "LimitText.h"

namespace velk {

namespace {

// Quotes inside the text are not escaped: a"b comes out as "a"b".
std::string Quoted(std::string_view text) {
    std::string quoted(1, '"');
    quoted.append(text);
    quoted += '"';
    return quoted;
}

// Only spaces and tabs count, and empty text is blank too.
bool Blank(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

OptionRefusal Needs(BatchOption option, const OptionWords& words, const std::string& what,
                    std::string_view text) {
    // With the plain words, the text 0 for the gate gives: the gate window needs a whole number of
    // ns from 1 to 32767, not "0".
    return {option, words.of(option) + " needs " + what + ", not " + Quoted(text)};
}

OptionRefusal GateRefusal(std::string_view text, const OptionWords& words) {
    return Needs(BatchOption::DefaultGate, words,
                 "a whole number of ns from 1 to " + std::to_string(kMaxDefaultGateNs), text);
}

// The range worth offering: no two triggers of one event lie further apart than the
// widest gate window. Wider values are still taken, as the engine always has.
std::string LifetimeLimitRange() {
    return "a whole number of ns, as a rule from 0 to " + std::to_string(kMaxDefaultGateNs) +
           " (the widest gate window)";
}

bool GateInRange(std::int32_t ns) {
    return ns >= 1 && ns <= kMaxDefaultGateNs;
}

bool ClockChoiceValid(std::int64_t hz) {
    // 0 and kClockHzAuto are taken before the range test, since both lie outside it.
    return hz == 0 || hz == kClockHzAuto || (hz >= kMinClockHz && hz <= kMaxClockHz);
}

OptionRefusal ClockRefusal(std::string_view text, const OptionWords& words) {
    return Needs(BatchOption::ClockHz, words,
                 "\"auto\" or a whole number of Hz from " + std::to_string(kMinClockHz) + " to " +
                     std::to_string(kMaxClockHz),
                 text);
}

// "  auto\t" gives "auto"; text of blanks alone gives an empty view.
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsAuto(std::string_view text) {
    if (text.size() != 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        // The cast keeps tolower away from negative chars; "AUTO" and "Auto" match too.
        if (std::tolower(static_cast<unsigned char>(text[i])) != "auto"[i])
            return false;
    }
    return true;
}

}  // namespace

const std::string& OptionWords::of(BatchOption option) const {
    switch (option) {
        case BatchOption::DefaultGate:
            return defaultGate;
        case BatchOption::MinLifetime:
            return minLifetime;
        case BatchOption::MaxLifetime:
            return maxLifetime;
        case BatchOption::Bins:
            return bins;
        case BatchOption::ClockHz:
            return clockHz;
        case BatchOption::FitFrom:
            // FitFrom leaves the switch so that every path, even a value outside the enumerators,
            // returns a name.
            break;
    }
    return fitFrom;
}

const OptionWords& PlainOptionWords() {
    static const OptionWords words{"the gate window", "minimum",       "maximum",
                                   "the bins",        "the fit start", "the clock"};
    return words;
}

std::string OptionRefusal::sentence() const {
    std::string text = clause;
    // Only the first byte is raised, so a clause that starts with "--" or a quote keeps its start.
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}

std::optional<OptionRefusal> ReadDefaultGate(std::string_view text, const OptionWords& words,
                                             std::int32_t& into) {
    if (Blank(text)) {
        into = 0;
        return std::nullopt;
    }
    const auto ns = ParseLimit(text);
    // The refusal quotes the text as typed, not the parsed number.
    if (!ns || !GateInRange(*ns))
        return GateRefusal(text, words);
    into = *ns;
    return std::nullopt;
}

std::optional<OptionRefusal> ReadLifetimeLimit(BatchOption limit, std::string_view text,
                                               const OptionWords& words, std::int32_t& into) {
    // Whatever ParseLimit accepts is taken; the range is only offered in the refusal, and min
    // above max is caught by CheckBatchOptions.
    const auto ns = ParseLimit(text);
    if (!ns)
        return Needs(limit, words, LifetimeLimitRange(), text);
    into = *ns;
    return std::nullopt;
}

std::optional<OptionRefusal> ReadBins(std::string_view text, const OptionWords& words,
                                      std::size_t& into) {
    const auto bins = ParseLimit(text);
    if (!bins || *bins < 1 || *bins > kMaxBins)
        return Needs(BatchOption::Bins, words,
                     "a whole number from 1 to " + std::to_string(kMaxBins), text);
    // The bins are at least 1 here, so the cast cannot wrap.
    into = static_cast<std::size_t>(*bins);
    return std::nullopt;
}

std::optional<OptionRefusal> ReadFitFrom(std::string_view text, const OptionWords& words,
                                         std::optional<double>& into) {
    if (Blank(text)) {
        into.reset();
        return std::nullopt;
    }
    const auto ns = ParseLimit(text);
    if (!ns)
        return Needs(BatchOption::FitFrom, words, "a whole number of ns", text);
    into = *ns;
    return std::nullopt;
}

std::optional<OptionRefusal> ReadClockHz(std::string_view text, const OptionWords& words,
                                         std::int64_t& into) {
    // Trimmed only for the blank and auto tests and the parse; the refusal still quotes the text
    // as typed.
    const std::string_view value = Trimmed(text);
    if (value.empty()) {
        into = 0;
        return std::nullopt;
    }
    if (IsAuto(value)) {
        into = kClockHzAuto;
        return std::nullopt;
    }
    const auto hz = ParseLimit(value);
    if (!hz || *hz < kMinClockHz || *hz > kMaxClockHz)
        return ClockRefusal(text, words);
    into = *hz;
    return std::nullopt;
}

std::optional<OptionRefusal> CheckBatchOptions(const BatchOptions& options,
                                               const OptionWords& words) {
    const std::int32_t gate = options.corrections.DefaultGateNs;
    // 0 means no gate and skips the range; 40000 is refused as not "40000".
    if (gate != 0 && !GateInRange(gate))
        return GateRefusal(std::to_string(gate), words);
    if (!ClockChoiceValid(options.corrections.ClockHz))
        return ClockRefusal(std::to_string(options.corrections.ClockHz), words);
    // With the plain words, 500 and 100 give: the lower lifetime limit (minimum 500) is above the
    // upper one (maximum 100).
    if (options.minLifetime > options.maxLifetime)
        return OptionRefusal{BatchOption::MinLifetime,
                             "the lower lifetime limit (" + words.minLifetime + " " +
                                 std::to_string(options.minLifetime) +
                                 ") is above the upper one (" + words.maxLifetime + " " +
                                 std::to_string(options.maxLifetime) + ")"};
    // The gate, the clock and the limits are tested in that order, so only the first fault found
    // is told.
    return std::nullopt;
}

}  // namespace velk
