#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include "analysis/LifetimeFit.h"
#include "analysis/PlotData.h"
#include "analysis/RunSummaries.h"

class QChart;

namespace velk {

// What a plot is drawn from.
struct PlotSource {
    const RunSummaries* summaries = nullptr;
    const LifetimeFitResult* fit = nullptr;
    bool logScale = false;  // the lifetime plot's counts on a log axis
};

// A new chart of the plot; the caller owns it.
QChart* MakePlotChart(PlotKind kind, const PlotSource& source);

// The size of a saved image, the same from the window and from velk-batch.
inline constexpr QSize kPlotImageSize{960, 640};

// Draws the plot at kPlotImageSize into a PNG file, or a PDF file when the path
// ends in ".pdf". The file is replaced only once the image is complete. False,
// with a sentence in error, when it cannot be written.
bool SavePlotImage(PlotKind kind, const PlotSource& source, const QString& path, QString& error);

// The plot drawn at kPlotImageSize as the bytes of a PNG file; empty when it could
// not be encoded.
QByteArray PlotPng(PlotKind kind, const PlotSource& source);

}  // namespace velk
