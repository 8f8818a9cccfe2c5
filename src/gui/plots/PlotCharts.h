#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

#include "analysis/FluxStudy.h"
#include "analysis/LifetimeFit.h"
#include "analysis/PlotData.h"
#include "analysis/RunSummaries.h"
#include "analysis/TimeOfFlight.h"

class QChart;

namespace velk {

// The charts of the flux plot: the window shows one at a time, its image all three.
enum class FluxChart { RateAndWeather, RateAgainstPressure, Singles };
constexpr FluxChart kFluxCharts[] = {FluxChart::RateAndWeather, FluxChart::RateAgainstPressure,
                                     FluxChart::Singles};
// "Rate against time", "Rate against pressure" or "Singles against time".
QString FluxChartCaption(FluxChart chart);

// What a plot is drawn from.
struct PlotSource {
    const RunSummaries* summaries = nullptr;
    const LifetimeFitResult* fit = nullptr;
    bool logScale = false;  // the lifetime plot's counts on a log axis
    // The studies of the flux and time-of-flight plots; one not given is made from
    // the summaries with the default options.
    const FluxStudy* flux = nullptr;
    const TofStudy* tof = nullptr;
    FluxChart fluxChart = FluxChart::RateAndWeather;  // the flux chart of MakePlotChart
    // Several runs: the rate plot shows their rates on one time line instead.
    const std::vector<RateStretch>* rateStretches = nullptr;
};

// A new chart of the plot; the caller owns it.
QChart* MakePlotChart(PlotKind kind, const PlotSource& source);
QChart* MakeFluxChart(FluxChart chart, const FluxStudy& study);
QChart* MakeTofChart(const TofStudy& study);

// The lifetime plot of several runs combined: the first candidate of each event,
// summed over `runs` runs, and the fit to it.
QChart* MakeCombinedLifetimeChart(const LifetimeFitResult& fit, std::size_t runs);
// The rate of several runs on one time line, in hours from the first; the time
// between runs is left empty.
QChart* MakeRunsRateChart(const std::vector<RateStretch>& stretches);

// The size of a saved image, the same from the window and from velk-batch; the
// flux image holds its three charts one above another.
inline constexpr QSize kPlotImageSize{960, 640};
inline constexpr QSize kFluxImageSize{960, 1440};
QSize PlotImageSize(PlotKind kind);

// Draws the plot at kPlotImageSize into a PNG file, or a PDF file when the path
// ends in ".pdf". The file is replaced only once the image is complete. False,
// with a sentence in error, when it cannot be written.
bool SavePlotImage(PlotKind kind, const PlotSource& source, const QString& path, QString& error);

// The plot drawn at kPlotImageSize as the bytes of a PNG file; empty when it could
// not be encoded.
QByteArray PlotPng(PlotKind kind, const PlotSource& source);

}  // namespace velk
