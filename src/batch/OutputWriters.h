#pragma once

#include "CsvRowsBeforeFix.h"
#include "OutputFile.h"
#include "PrintList.h"
#include "engine/AnalysisState.h"
#include "engine/LifetimePairs.h"

namespace velk {

// The events file (file 2), the lifetimes file (file 3) and the events CSV, and
// the writers that fill them from completed events.
class OutputWriters : public EventOutput {
  public:
    OutputFile& eventsFile() { return events_; }
    OutputFile& lifetimesFile() { return lifetimes_; }
    OutputFile& csvFile() { return csv_; }

    void WriteEventsHeading(const AnalysisState& state);
    void WriteLifetimesHeading(const AnalysisState& state);
    void WriteCsvHeading(const AnalysisState& state);
    void WriteEventLine(AnalysisState& state) override;
    void WriteLifetimeLines(AnalysisState& state) override;
    // Writes the event's CSV row when the CSV is open; the rows of a run that began
    // without a fix wait for its first fix, which gives them UTC.
    void EventCompleted(const AnalysisState& state) override;

    // True when a file that is open has had a write fail.
    bool failed() const { return events_.failed() || lifetimes_.failed() || csv_.failed(); }
    // The error of the first file whose write failed; empty when none failed.
    std::string firstError() const;
    bool flushAll();
    // Writes the CSV rows still waiting for a fix, without UTC, and closes the files.
    bool closeAll();

  private:
    OutputFile events_;
    OutputFile lifetimes_;
    OutputFile csv_;
    std::string csvFlags_;
    std::string csvRow_;
    CsvRowsBeforeFix csvBeforeFix_;
    PrintList line_;
};

}  // namespace velk
