#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "PlotData.h"
#include "RunSummaries.h"

namespace velk {

// How the flux study cuts the run into intervals.
struct FluxOptions {
    // Length of an interval in seconds, a whole number of minutes; 0 takes each
    // status record's own interval (the board's status period).
    std::int64_t intervalSeconds = 600;
    // The least pressure span (mbar) over which a barometric coefficient is fitted.
    double minPressureSpanMbar = 5.0;
};

// One interval of the flux study. Counts and rates are NaN-free: an interval
// without a pressure reading has NaN pressure and temperature only.
struct FluxInterval {
    // Start, seconds since 1970 UTC when the run has GPS time, else seconds since
    // the first event (FluxStudy::utcTimes says which).
    double start = 0;
    double seconds = 0;
    // True when the counts below come from the board's scaler lines, false when
    // they come from the data lines.
    bool fromScalers = false;
    // Coincidence triggers (scalers) or completed events (data lines).
    std::int64_t events = 0;
    double rateHz = 0;
    double rateErrorHz = 0;
    // Completed events by fold from the data lines, fold 1 to 4 at index 0 to 3.
    std::array<std::int64_t, 4> eventsByFold{};
    // Each channel's singles, channel 1 to 4 at index 0 to 3.
    std::array<std::int64_t, 4> singles{};
    std::array<double, 4> singlesHz{};
    // Mean of the status records in the interval; NaN without one.
    double pressureMbar = 0;
    double temperatureC = 0;
    std::int64_t statusRecords = 0;
};

// The barometric coefficient: a weighted straight-line fit of ln(rate) against
// pressure, ln R = a + beta (P - referencePressureMbar).
struct BarometricFit {
    bool made = false;
    // Why no coefficient was fitted, in words for the user; empty when made.
    std::string why;
    double coefficientPerMbar = 0;  // beta, 1/mbar (-0.0015 is -0.15 % per mbar)
    double coefficientError = 0;
    double referencePressureMbar = 0;
    double lnRateAtReference = 0;
    double chi2 = 0;
    std::int64_t ndf = 0;
    double pressureSpanMbar = 0;
    // The error above is the fit's, times sqrt(chi2/ndf) where that exceeds 1.
    bool errorScaled = false;
    // chi2/ndf above 3: the rate did not follow the pressure alone.
    bool rateFollowedOtherCause = false;
};

// The coincidence rate two ways over the same status intervals: the board's
// trigger scaler, and the events its data lines completed.
struct CoincidenceComparison {
    std::int64_t intervals = 0;
    double seconds = 0;
    std::int64_t scalerEvents = 0;
    std::int64_t dataLineEvents = 0;
    std::int64_t firstLine = 0;  // the first status record compared
    // (scalers - data lines) / sqrt(scalers + data lines), as for independent counts.
    double sigmas = 0;
    bool made() const { return intervals > 0 && seconds > 0; }
};

// Events and records more than a day from the bulk of the run (a misread date),
// left out of the intervals so that they span the data present.
struct FarOffData {
    std::int64_t events = 0;
    std::int64_t records = 0;
};

struct FluxStudy {
    // Status records read (ST lines), scaler records (DS lines) and BA/TH replies.
    std::int64_t records = 0;
    std::int64_t scalerRecords = 0;
    std::int64_t replies = 0;
    bool utcTimes = false;
    std::int64_t intervalSeconds = 0;  // 0: each status record's own interval
    std::vector<FluxInterval> intervals;
    BarometricFit fit;
    CoincidenceComparison coincidences;
    FarOffData farOff;
    // Records whose scaler counts were running totals, and what their differences met.
    std::int64_t runningScalerRecords = 0;
    std::int64_t scalerWraps = 0;
    std::int64_t scalerResets = 0;
};

FluxStudy StudyFlux(const RunSummaries& summaries, const FluxOptions& options = {});

// Several runs' studies, made with the same options, as one: every interval on
// the common UTC time line, ordered by start (a tie keeps the runs' order), the
// time between runs left a gap, and the barometric fit over all of them. An
// interval that one run ends and the next begins appears once for each: each
// holds its own run's counts over its own seconds. Runs without GPS time cannot
// be placed on that line and are left out.
FluxStudy CombineFluxStudies(const std::vector<FluxStudy>& runs, const FluxOptions& options = {});

// start, seconds, source (1 scalers, 0 data lines), events, rate_hz, rate_error_hz,
// fold1 … fold4, singles1_hz … singles4_hz, pressure_mbar, temperature_c.
PlotTable FluxTable(const FluxStudy& study);

// The "flux" member of the JSON report: {"records": N, "intervals": [...],
// "pressure_coefficient": {"value": …, "error": …} or null, …}.
std::string FluxJson(const FluxStudy& study);

// A short paragraph for a text report: the records and intervals, the mean rate and
// the coefficient in % per mbar with its error and chi2, or why there is none.
std::string FluxReportText(const FluxStudy& study);

}  // namespace velk
