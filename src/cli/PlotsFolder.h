#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/LifetimeFit.h"
#include "analysis/PlotData.h"
#include "analysis/PlotImages.h"
#include "analysis/RunSummaries.h"
#include "batch/PathCheck.h"

namespace velk {

// The --plots folder of a run: every path it will write is checked before the
// pass, so that a long pass is not made for plots that cannot be written, and its
// files are written after the pass.
class PlotsFolder {
  public:
    // Several runs' plots also hold the table of the runs, runs.csv.
    explicit PlotsFolder(std::string dir, bool runsTable = false)
        : dir_(std::move(dir)), runsTable_(runsTable) {}

    // The file names written, data before images: lifetime, rate, tot, flux and tof
    // .csv (and runs.csv), then their .png.
    std::vector<std::string> files() const;

    // A sentence naming a plot path that is a file of the run (the input, an
    // output), or a folder to be made where an output goes; empty when none. A
    // usage error.
    std::string conflict(const RunFiles& run) const;

    // True when the folder takes files, or can be made in the nearest folder that
    // exists, and no plot file name is taken by a folder. Nothing is left behind.
    bool check(std::string& error);

    // Writes the data and the images. A folder that existed at the check and is
    // gone now is not made again. False, with a sentence saying why and which
    // files were not written, on the first failure.
    bool write(const RunSummaries& summaries, const LifetimeFitResult& fit,
               const PlotStudies& studies, std::string& error) const;
    // The same with the data files' contents given, in the order of files().
    bool write(const std::vector<std::string>& tables, const PlotImageRequest& images,
               std::string& error) const;

  private:
    bool folderReady(std::string& error) const;
    bool writeFiles(const std::vector<std::string>& contents, std::size_t first,
                    std::string& error) const;
    std::string notWritten(std::size_t first) const;

    std::string dir_;
    // The nearest folder on the way to the plots that existed at the check.
    std::filesystem::path existing_;
    bool existed_ = false;  // the plots folder itself
    bool runsTable_ = false;
};

}  // namespace velk
