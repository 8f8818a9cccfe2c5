#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "analysis/RunSummaries.h"
#include "batch/BatchRun.h"
#include "batch/CollectingWriters.h"
#include "engine/RecordReader.h"
#include "support/TestSupport.h"
#include "tools/LogGenerator.h"

namespace velk::test {

// Writes the generated log of `options` into `log`; false when it could not be written.
inline bool WriteGeneratedLog(const loggen::Options& options, const std::string& log) {
    std::FILE* out = std::fopen(log.c_str(), "wb");
    const bool written = out != nullptr && loggen::Generate(options, out);
    if (out != nullptr)
        std::fclose(out);
    return written;
}

// The summaries of a plain pass (lifetimes 200 to 10000 ns) over the generated log of
// `options`.
inline RunSummaries SummariesOfGeneratedRun(const loggen::Options& options) {
    TempDir dir;
    const std::string log = dir.file("run.txt");
    EXPECT_TRUE(WriteGeneratedLog(options, log));
    RunSummaries summaries(200, 10000);
    AnalysisState state;
    RecordReader reader;
    EXPECT_TRUE(reader.open(log));
    state.Input = &reader;
    CollectingWriters writers(&summaries);
    BatchRun run(state, writers);
    EXPECT_TRUE(run.begin(BatchOptions{}));
    EXPECT_EQ(run.runToEnd(), BatchStatus::Finished) << run.error();
    return summaries;
}

}  // namespace velk::test
