#pragma once

#include "OutputWriters.h"
#include "analysis/RunSummaries.h"

namespace velk {

// The output-file writers, unchanged, that also feed the run summaries, when set,
// with each completed event, whichever files are written.
class CollectingWriters : public OutputWriters {
  public:
    explicit CollectingWriters(RunSummaries* summaries = nullptr) : summaries_(summaries) {}
    void setSummaries(RunSummaries* summaries) { summaries_ = summaries; }
    void EventCompleted(const AnalysisState& state) override {
        OutputWriters::EventCompleted(state);
        if (summaries_ != nullptr)
            summaries_->add(state);
    }
    void BoardRecordRead(const AnalysisState& state, const BoardReading& reading) override {
        if (summaries_ != nullptr)
            summaries_->addBoardRecord(state, reading);
    }

  private:
    RunSummaries* summaries_;
};

}  // namespace velk
