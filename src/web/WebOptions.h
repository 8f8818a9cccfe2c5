#pragma once

#include <optional>
#include <string>

#include "batch/BatchRun.h"
#include "batch/RunJson.h"

namespace velk {

// The choices of one pass in the browser edition, given as velk-batch's long
// options (name without "--", value as text; a flag's value is ignored) and
// checked in velk-batch's own words.
class WebOptions {
  public:
    // Takes one option; the clause of velk-batch's refusal when it is refused. An
    // option that needs a file of its own (--plots, --save-offsets, many runs) is
    // refused: the page hands over its outputs and its offsets itself.
    std::optional<std::string> set(const std::string& name, const std::string& value);
    // The options taken together, as velk-batch checks them last.
    std::optional<std::string> check() const;

    const BatchOptions& batch() const { return batch_; }
    BatchOptions& batch() { return batch_; }
    const FitOptions& fit() const { return fit_; }
    const TofOptions& tof() const { return tof_; }
    const FluxOptions& flux() const { return flux_; }
    // The shown name of the log, "log.txt" unless --name is given.
    const std::string& name() const { return name_; }

  private:
    std::optional<std::string> setOutput(const std::string& name);
    std::optional<std::string> setStudy(const std::string& shown, const std::string& name,
                                        const std::string& value);

    BatchOptions batch_;
    FitOptions fit_;
    TofOptions tof_;
    FluxOptions flux_;
    std::string name_ = "log.txt";
    std::string given_;  // the options given so far, each between spaces
};

}  // namespace velk
