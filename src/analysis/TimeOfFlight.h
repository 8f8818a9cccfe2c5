#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PlotData.h"
#include "RunSummaries.h"

namespace velk {

// Channel 1 to 4 at index 0 to 3, ns; channel 1's is 0.
using ChannelOffsets = std::array<double, 4>;

struct TofOptions {
    // Distance between neighbouring paddles, stacked in channel order with channel 1
    // on top, in cm; 0 when not given (no speed is worked out).
    double spacingCm = 0;
    // Offsets to take off each channel's rising edge before the speed and the
    // direction are worked out, as saved from a run with the paddles together.
    std::optional<ChannelOffsets> offsets;
    // The errors of those offsets, when the file holds them; they add to the
    // speed's error.
    std::optional<ChannelOffsets> offsetErrors;
};

// The rising-edge differences of one pair of channels that fired in the same event:
// t(second) - t(first), with the offsets applied when given.
struct TofPair {
    int first = 1;
    int second = 2;
    std::int64_t count = 0;
    double meanNs = 0;
    double meanErrorNs = 0;
    double widthNs = 0;  // standard deviation
    // The mean and the width are taken over the window around the peak that
    // leaves out after-pulses and accidentals (see StudyTimeOfFlight); inWindow
    // events lie in it, outsideRange beyond the +-150 ns of the distribution.
    std::int64_t inWindow = 0;
    double windowLowNs = 0;
    double windowHighNs = 0;
    std::int64_t outsideRange = 0;
    // The distribution: bin i spans [lowNs + i * binNs, lowNs + (i + 1) * binNs).
    double lowNs = 0;
    double binNs = 0;
    std::vector<std::int64_t> bins;
};

struct TofStudy {
    // (1,2), (1,3), (1,4), (2,3), (2,4), (3,4).
    std::vector<TofPair> pairs;
    // Offsets measured from this run relative to channel 1 (NaN where the channel
    // never fired with channel 1), and their errors.
    ChannelOffsets offsetsNs{};
    ChannelOffsets offsetErrorsNs{};
    bool offsetsApplied = false;
    ChannelOffsets appliedOffsetsNs{};
    ChannelOffsets appliedOffsetErrorsNs{};
    // The speed from the spacing, as a fraction of c; measured only with a spacing,
    // enough events, a speed of at most kFastestMeasuredSpeed and an error below
    // the speed itself. Otherwise speedWhy says why not.
    bool speedMade = false;
    std::string speedWhy;
    double spacingCm = 0;
    double speedOfLightFraction = 0;
    double speedError = 0;
    // The share of muons that seem to go up (binomial error), made with a spacing.
    double fractionUp = 0;
    double fractionUpError = 0;
    std::int64_t directionEvents = 0;
    // The share the timing spread alone makes seem to go up when all go down at the
    // speed measured, and the share going up once that is taken off. Determinable
    // only with a speed measured and flights not lost in the spread; otherwise
    // fractionUpWhy says why not.
    bool fractionUpDeterminable = false;
    std::string fractionUpWhy;
    double fractionUpFromTiming = 0;
    double fractionGoingUp = 0;
    double fractionGoingUpError = 0;
};

// Faster than this, as a fraction of c, is no measurement of a muon's speed.
inline constexpr double kFastestMeasuredSpeed = 1.2;

// Each pair's mean and width come from a window around its peak: starting from
// the median +-25 ns, the window is set to the mean +-4 standard deviations of
// the differences inside it until it no longer changes (at least +-1.5 ns, so
// that both counts an edge rounds to stay in). Accidental hits fall outside and
// do not pull the mean; events where a channel rose twice are not in the
// summaries. The speed is a weighted fit, through zero, of the corrected mean
// differences against the distance of the pairs; its error takes the events the
// pairs share and the applied offsets' errors into account. A muon goes up when
// the corrected difference of the outermost channels that rose is below zero (a
// difference within half a TMC count of zero counts in proportion), over the
// events inside that pair's window made even about zero. A muon
// going down looks up when the spread of its pair's differences (the pair's width)
// outweighs its flight: with all going down at the speed measured, a share e of
// Gaussian differences falls below zero, so a seeming share m means (m - e) / (1 - 2e)
// going up.
TofStudy StudyTimeOfFlight(const RunSummaries& summaries, const TofOptions& options = {});

// low_ns, high_ns, then one column per pair: "ch2-ch1", "ch3-ch1", ….
PlotTable TofTable(const TofStudy& study);

// The paragraph of the plain report: each pair, the offsets, the speed and the
// fraction going up.
std::string TofReportText(const TofStudy& study);

// The "time_of_flight" member of the JSON report: {"offsets_ns": [0, d2, d3, d4], …}.
std::string TofJson(const TofStudy& study);

// The text of an offsets file, and reading one back; false, with a sentence in
// error, when the text is not one.
//
// The file is CSV: comment lines starting with "#", the header row
// "channel,offset_ns,error_ns", then one row per channel 1 to 4, e.g. "2,-7.900,0.021".
// The error column may be left out (no error known).
std::string OffsetsFileText(const ChannelOffsets& offsets);
std::string OffsetsFileText(const ChannelOffsets& offsets, const ChannelOffsets& errors);
bool ParseOffsetsFile(std::string_view text, ChannelOffsets& offsets, std::string& error);
// Also the errors: 0 where a row gives none.
bool ParseOffsetsFile(std::string_view text, ChannelOffsets& offsets, ChannelOffsets& errors,
                      std::string& error);

}  // namespace velk
