/*
 * Gathers the plot tables of a finished pass into one JSON text. PlotsJson walks kPlotKinds in
 * order, builds each kind's table with MakePlotTable, and writes its columns, rows and notes
 * through the helpers below, which append strings and keep no state. The lifetime entry also gets
 * the fit's parameters from FitParameters.
 */
#include "PlotsJson.h"

#include <cmath>
#include <cstdio>

#include "engine/JsonText.h"

namespace velk {

namespace {

std::string Number(double value) {
    // JSON has no literal for NaN or infinity, so any non-finite value is written as null.
    if (!std::isfinite(value))
        return "null";
    char text[40];
    // Seventeen significant digits are enough to read back the same double, e.g. 0.1 is written
    // 0.10000000000000001; no double's %.17g text comes near 40 characters.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string Strings(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i ? ", " : "") + JsonString(texts[i]);
    return out + "]";
}

std::string Rows(const std::vector<std::vector<double>>& rows) {
    std::string out = "[";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Each row opens on a line of its own, e.g. rows {1, 2} and {3} give "[\n[1, 2],\n[3]]".
        out += r ? ",\n[" : "\n[";
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            out += (c ? ", " : "") + Number(rows[r][c]);
        out += "]";
    }
    return out + "]";
}

std::string FitParameters(const LifetimeFitResult& fit) {
    // Every double goes through Number, so a non-finite one is null; ndf is an integer and is
    // written bare.
    return "{\"status\": " + JsonString(FitStatusName(fit.status)) +
           ", \"t0_ns\": " + Number(fit.t0) + ", \"tau_ns\": " + Number(fit.tau) +
           ", \"tau_error_ns\": " + Number(fit.tauError) +
           ", \"amplitude\": " + Number(fit.amplitude) +
           ", \"background\": " + Number(fit.background) +
           ", \"background_error\": " + Number(fit.backgroundError) +
           ", \"background_fixed\": " + (fit.backgroundFixed ? "true" : "false") +
           ", \"chi2\": " + Number(fit.chi2) + ", \"ndf\": " + std::to_string(fit.ndf) +
           ", \"probability\": " + Number(fit.probability) + "}";
}

}  // namespace

std::string PlotsJson(const RunSummaries& summaries, const LifetimeFitResult& fit,
                      const PlotStudies& studies) {
    std::string out = "{";
    for (PlotKind kind : kPlotKinds) {
        const PlotTable table = MakePlotTable(kind, summaries, fit, studies);
        // A comma goes before every entry but the first kind's.
        out += (kind == kPlotKinds[0] ? "\n" : ",\n");
        out += JsonString(PlotFileStem(kind)) + ": {\"columns\": " + Strings(table.columns) +
               ", \"rows\": " + Rows(table.rows) + ", \"notes\": " + Strings(table.notes);
        // Only the lifetime entry carries "fit".
        if (kind == PlotKind::Lifetime)
            out += ", \"fit\": " + FitParameters(fit);
        out += "}";
    }
    return out + "\n}\n";
}

}  // namespace velk
