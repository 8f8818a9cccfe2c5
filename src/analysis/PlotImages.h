#pragma once

#include <string>
#include <vector>

#include "LifetimeFit.h"
#include "PlotData.h"
#include "RunSummaries.h"

namespace velk {

// What the plot images of a pass are drawn from.
struct PlotImageRequest {
    const RunSummaries* summaries = nullptr;
    const LifetimeFitResult* fit = nullptr;
    PlotStudies studies;
    // Several runs: their rates on one time line for the rate image.
    const std::vector<RateStretch>* rateStretches = nullptr;
};

// The drawing needs the window toolkit, which velk-batch does not link, so that a
// plain run starts as fast as before. It lives in a module installed beside the
// program and loaded only when images are asked for; the module exports this. It
// gives the bytes of one PNG file per plot of kPlotKinds, in that order, and the
// program writes them as it writes every other file, with the system's reasons
// for a failure.
using DrawPlotImagesFunction = bool (*)(const PlotImageRequest& request,
                                        std::vector<std::string>& images, std::string& error);
inline constexpr const char* kPlotModuleSymbol = "velk_draw_plot_images";
// The module's file name without the system's suffix for modules.
inline constexpr const char* kPlotModuleStem = "velk-plots";

// Loads the module and draws the images. False, with a sentence in error, when
// the module is missing or an image cannot be drawn.
bool DrawPlotImages(const PlotImageRequest& request, std::vector<std::string>& images,
                    std::string& error);

}  // namespace velk
