#pragma once

#include <string>

#include "LifetimeFit.h"
#include "RunSummaries.h"

namespace velk {

// What the plot images of a pass are drawn from, and where they go: one
// <stem>.png per plot in `directory`.
struct PlotImageRequest {
    const RunSummaries* summaries = nullptr;
    const LifetimeFitResult* fit = nullptr;
    std::string directory;
};

// The drawing needs the window toolkit, which velk-batch does not link, so that a
// plain run starts as fast as before. It lives in a module installed beside the
// program and loaded only when images are asked for; the module exports this.
using WritePlotImagesFunction = bool (*)(const PlotImageRequest& request, std::string& error);
inline constexpr const char* kPlotModuleSymbol = "velk_write_plot_images";
// The module's file name without the system's suffix for modules.
inline constexpr const char* kPlotModuleStem = "velk-plots";

// Loads the module and draws the images. False, with a sentence in error, when
// the module is missing or an image cannot be written.
bool WritePlotImages(const PlotImageRequest& request, std::string& error);

}  // namespace velk
