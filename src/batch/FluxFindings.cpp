/*
 * Turns a run's flux study into data-quality findings: first a gap of more than 3 sigma between
 * scaler coincidences and data-line events, then the events and records left out for lying far off
 * in time. Each finding carries a code, a count and a lead sentence built from the study's
 * numbers.
 */
#include "FluxFindings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace velk {

namespace {

// Counts of the same muons that differ by more than this many of their sigmas do
// not count the same thing.
constexpr double kCoincidenceSigmas = 3;

std::string Fixed(double value, int digits) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

QualityFinding CoincidenceFinding(const CoincidenceComparison& c) {
    const double scalersHz = static_cast<double>(c.scalerEvents) / c.seconds;
    const double dataHz = static_cast<double>(c.dataLineEvents) / c.seconds;
    QualityFinding f;
    f.code = "scaler-coincidences";
    // The count is the gap between the two tallies: 1000 scaler coincidences against 900 events
    // gives 100.
    f.count = std::llabs(c.scalerEvents - c.dataLineEvents);
    f.firstLine = c.firstLine;
    f.lead = "Over " + Fixed(c.seconds, 0) + " s of status intervals the trigger scaler counts " +
             std::to_string(c.scalerEvents) + " coincidences (" + Fixed(scalersHz, 4) +
             " Hz) and the data lines hold " + std::to_string(c.dataLineEvents) + " events (" +
             Fixed(dataHz, 4) + " Hz), " + Fixed(std::fabs(c.sigmas), 1) +
             " sigma apart; the board lost data lines (a full buffer, a cut capture) or its "
             "scalers were reset or read in another mode, so rates from the two differ.";
    return f;
}

QualityFinding FarOffFinding(const FarOffData& far) {
    QualityFinding f;
    f.code = "far-off-time";
    f.count = far.events + far.records;
    // Singular or plural is picked per count, so 1 event and 2 records read "1 event and 2
    // records".
    f.lead = std::to_string(far.events) + (far.events == 1 ? " event" : " events") + " and " +
             std::to_string(far.records) + (far.records == 1 ? " record" : " records") +
             " lie more than a day from the rest of the run and were left out of the flux "
             "study; their dates were probably misread (a garbled or cut line).";
    return f;
}

}  // namespace

std::vector<QualityFinding> FluxFindings(const FluxStudy& study) {
    std::vector<QualityFinding> findings;
    const CoincidenceComparison& c = study.coincidences;
    // The test is strict: a gap of exactly 3 sigma, of either sign, makes no finding.
    if (c.made() && std::fabs(c.sigmas) > kCoincidenceSigmas)
        findings.push_back(CoincidenceFinding(c));
    if (study.farOff.events + study.farOff.records > 0)
        findings.push_back(FarOffFinding(study.farOff));
    return findings;
}

}  // namespace velk
