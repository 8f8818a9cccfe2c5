#pragma once

#include "OutputFile.h"
#include "PrintList.h"
#include "engine/AnalysisState.h"
#include "engine/LifetimePairs.h"

namespace velk {

// The events file (file 2) and the lifetimes file (file 3), and the writers
// that fill them from completed events.
class OutputWriters : public EventOutput {
  public:
    OutputFile& eventsFile() { return events_; }
    OutputFile& lifetimesFile() { return lifetimes_; }

    void WriteEventsHeading(const AnalysisState& state);
    void WriteLifetimesHeading(const AnalysisState& state);
    void WriteEventLine(AnalysisState& state) override;
    void WriteLifetimeLines(AnalysisState& state) override;

    // True when a file that is open has had a write fail.
    bool failed() const { return events_.failed() || lifetimes_.failed(); }
    bool flushAll();
    bool closeAll();

  private:
    OutputFile events_;
    OutputFile lifetimes_;
    PrintList line_;
};

}  // namespace velk
