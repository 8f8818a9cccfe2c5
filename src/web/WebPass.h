#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "WebOptions.h"
#include "analysis/FluxStudy.h"
#include "analysis/LifetimeFit.h"
#include "analysis/TimeOfFlight.h"
#include "batch/BatchSession.h"
#include "batch/LineFeed.h"

namespace velk {

// One batch pass of the browser edition: the log comes in slices from the page,
// the outputs go back to it in chunks, and the pass ends in velk-batch's JSON.
// Every byte of it is what velk-batch gives for the same log and options.
class WebPass {
  public:
    enum class Output { Events, Lifetimes, Csv };

    WebPass() = default;
    WebPass(const WebPass&) = delete;
    WebPass& operator=(const WebPass&) = delete;

    // Starts the pass; velk-batch's refusal of the options when they are refused.
    std::optional<std::string> begin(const WebOptions& options);
    // Takes the next bytes of the log, in pieces of any size, and steps the lines
    // they complete.
    void feed(std::string_view bytes);
    // The log has ended: steps the rest and makes the studies. False, with
    // message(), when the pass failed.
    bool finish();

    // The bytes of an output made since the last take, for the page to save.
    std::string takeOutput(Output output);
    std::int64_t linesRead() const { return session_.state().RecordsRead; }
    std::uint64_t bytesFed() const { return bytesFed_; }
    bool finished() const { return finished_; }
    const std::string& message() const { return session_.message(); }

    // After finish(): velk-batch --json's object, and the tables velk-batch
    // --plots writes as CSV, as one JSON object keyed by their file names.
    const std::string& json() const { return json_; }
    std::string plotsJson() const;

  private:
    std::string& outputBytes(Output output);

    WebOptions options_;
    BatchSession session_;
    std::unique_ptr<LineFeed> lines_;
    std::string events_;
    std::string lifetimes_;
    std::string csv_;
    std::uint64_t bytesFed_ = 0;
    bool begun_ = false;
    bool finished_ = false;
    LifetimeFitResult fit_;
    TofStudy tof_;
    FluxStudy flux_;
    std::string json_;
};

}  // namespace velk
