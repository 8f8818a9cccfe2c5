/*
 * Takes velk-batch's long options one by one and sends each one on: a repeated option and one that
 * writes files of its own are refused first, a flag sets a field, --name sets the shown name, and
 * the rest are read by velk-batch's own readers into the batch, fit, flux and time-of-flight
 * options. A refusal comes back as text. check() is the last step, over the options taken
 * together.
 */
#include "WebOptions.h"

#include "batch/BatchWords.h"
#include "batch/OptionCheck.h"
#include "batch/StudyOptionCheck.h"

namespace velk {

namespace {

std::optional<std::string> Clause(const std::optional<OptionRefusal>& refusal) {
    // Only the refusal's clause is handed on, as the page shows it.
    if (refusal)
        return refusal->clause;
    return std::nullopt;
}

// For these names the value is never read.
bool IsFlag(const std::string& name) {
    return name == "events" || name == "lifetimes" || name == "csv" || name == "json" ||
           name == "fit" || name == "accept-unlocked-gps" || name == "fix-time" ||
           name == "old-board";
}

// velk-batch's options that name files or folders of their own, or many runs.
bool NeedsFiles(const std::string& name) {
    return name == "plots" || name == "save-offsets" || name == "runs-from" || name == "jobs" ||
           name == "each-events" || name == "each-lifetimes" || name == "each-dir";
}

}  // namespace

std::optional<std::string> WebOptions::set(const std::string& name, const std::string& value) {
    const std::string shown = "--" + name;
    // Each name is kept between spaces so that a name cannot match part of another: "fit" is not
    // found in " fit-from ". The name is recorded before any other check, so even a refused or
    // unknown option counts as given.
    if (given_.find(" " + name + " ") != std::string::npos)
        return shown + " is given more than once";
    given_ += " " + name + " ";
    if (NeedsFiles(name))
        return shown + " writes files of its own, which the browser edition has not";
    if (IsFlag(name))
        return setOutput(name);
    if (name == "name") {
        // An empty --name is refused and leaves "log.txt" in place.
        if (value.empty())
            return shown + " needs a name, not an empty one";
        name_ = value;
        return std::nullopt;
    }
    return setStudy(shown, name, value);
}

std::optional<std::string> WebOptions::setOutput(const std::string& name) {
    CorrectionOptions& corrections = batch_.corrections;
    if (name == "events")
        batch_.writeEvents = true;
    else if (name == "lifetimes")
        batch_.writeLifetimes = true;
    else if (name == "csv")
        batch_.writeCsv = true;
    else if (name == "accept-unlocked-gps")
        corrections.AcceptUnlockedGps = true;
    else if (name == "fix-time")
        corrections.FixTime = true;
    else if (name == "old-board")
        corrections.OldBoard = true;
    // --json and --fit change nothing here: the result is always the JSON object,
    // which always holds the fit.
    return std::nullopt;
}

std::optional<std::string> WebOptions::setStudy(const std::string& shown, const std::string& name,
                                                const std::string& value) {
    // Each reader writes the value it reads into the field it is given and returns a refusal when
    // it cannot.
    const OptionWords& words = BatchOptionWords();
    if (name == "min")
        return Clause(
            ReadLifetimeLimit(BatchOption::MinLifetime, value, words, batch_.minLifetime));
    if (name == "max")
        return Clause(
            ReadLifetimeLimit(BatchOption::MaxLifetime, value, words, batch_.maxLifetime));
    if (name == "gate")
        return Clause(ReadDefaultGate(value, words, batch_.corrections.DefaultGateNs));
    if (name == "clock-hz")
        return Clause(ReadClockHz(value, words, batch_.corrections.ClockHz));
    if (name == "fit-from")
        return Clause(ReadFitFrom(value, words, fit_.fitFrom));
    if (name == "bins")
        return Clause(ReadBins(value, words, fit_.bins));
    // These two readers already return the whole text with the option's shown name, so no Clause
    // is needed.
    if (name == "flux-interval")
        return ReadFluxInterval(shown, value, flux_.intervalSeconds);
    if (name == "spacing")
        return ReadSpacing(shown, value, tof_.spacingCm);
    if (name == "offsets")
        return ReadOffsetsText("offsets", value, tof_);
    // Any name that none of the branches above takes ends here.
    return "unknown option " + shown;
}

std::optional<std::string> WebOptions::check() const {
    // Only the batch options go to this check; the fit, flux and time-of-flight values were read
    // when each was set.
    return Clause(CheckBatchOptions(batch_, BatchOptionWords()));
}

}  // namespace velk
