#include "TimeOfFlight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/JsonText.h"

namespace velk {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSpeedOfLightCmPerNs = 29.9792458;
// The first window around the median: wide enough for any cable offset and any
// spacing of a classroom stack, narrow enough to leave out most accidentals.
constexpr double kStartHalfWidthNs = 25;
constexpr double kClipSigmas = 4;
constexpr double kNarrowestHalfWindowNs = 1.5;
constexpr int kMaxClipRounds = 50;
// The distributions are shown in bins of one TMC count of the 25 MHz clock.
constexpr double kDistributionBinNs = 1.25;
constexpr double kDistributionEdgeNs = RunSummaries::kEdgeRangeNs + kDistributionBinNs / 2;
constexpr std::size_t kDistributionBins = 241;  // 2 * kDistributionEdgeNs / kDistributionBinNs

struct BinRange {
    std::size_t first = 0;
    std::size_t last = 0;  // included
    bool operator==(const BinRange&) const = default;
};

struct Moments {
    std::int64_t n = 0;
    double mean = kNaN;
    double sd = kNaN;
};

std::string Fixed(double value, int decimals) {
    if (!std::isfinite(value))
        return "nan";
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double BinCentre(const Histogram& h, std::size_t i) {
    return h.lowEdge(i) + h.binWidth() / 2;
}

// The bins whose centres lie in [low, high]; empty (first > last) when none do.
BinRange BinsBetween(const Histogram& h, double low, double high) {
    const double firstBin = std::ceil((low - h.lo()) / h.binWidth() - 0.5);
    const double lastBin = std::floor((high - h.lo()) / h.binWidth() - 0.5);
    const double top = static_cast<double>(h.size()) - 1;
    return {static_cast<std::size_t>(std::clamp(firstBin, 0.0, top + 1)),
            static_cast<std::size_t>(std::clamp(lastBin, 0.0, top))};
}

Moments MomentsIn(const Histogram& h, BinRange bins) {
    Moments m;
    double sum = 0;
    for (std::size_t i = bins.first; i <= bins.last && i < h.size(); ++i) {
        m.n += h.count(i);
        sum += static_cast<double>(h.count(i)) * BinCentre(h, i);
    }
    if (m.n == 0)
        return m;
    m.mean = sum / static_cast<double>(m.n);
    double squares = 0;
    for (std::size_t i = bins.first; i <= bins.last && i < h.size(); ++i)
        squares += static_cast<double>(h.count(i)) * std::pow(BinCentre(h, i) - m.mean, 2);
    m.sd = m.n > 1 ? std::sqrt(squares / static_cast<double>(m.n - 1)) : 0.0;
    return m;
}

double MedianOf(const Histogram& h) {
    const std::int64_t total = h.inRange();
    std::int64_t seen = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        seen += h.count(i);
        if (2 * seen >= total)
            return BinCentre(h, i);
    }
    return 0;
}

// The window around the peak (see StudyTimeOfFlight); empty for an empty histogram.
BinRange PeakWindow(const Histogram& h) {
    if (h.inRange() == 0)
        return {1, 0};
    const double median = MedianOf(h);
    BinRange window = BinsBetween(h, median - kStartHalfWidthNs, median + kStartHalfWidthNs);
    for (int round = 0; round < kMaxClipRounds; ++round) {
        const Moments m = MomentsIn(h, window);
        if (m.n == 0)
            break;
        // Never narrower than a TMC count either way, so that a spread of less
        // than a count still keeps both counts its edges round to.
        const double half = std::max(kClipSigmas * m.sd, kNarrowestHalfWindowNs);
        const BinRange next = BinsBetween(h, m.mean - half, m.mean + half);
        if (next == window)
            break;
        window = next;
    }
    return window;
}

double ShiftOf(const ChannelOffsets& offsets, int first, int second) {
    return offsets[second - 1] - offsets[first - 1];
}

// The distribution in bins of kDistributionBinNs from -kDistributionEdgeNs, before
// any offset is taken off.
std::vector<std::int64_t> DistributionBins(const Histogram& h) {
    std::vector<std::int64_t> bins(kDistributionBins, 0);
    for (std::size_t i = 0; i < h.size(); ++i) {
        const double k = std::floor((BinCentre(h, i) + kDistributionEdgeNs) / kDistributionBinNs);
        if (k >= 0 && k < static_cast<double>(kDistributionBins))
            bins[static_cast<std::size_t>(k)] += h.count(i);
    }
    return bins;
}

TofPair StudyPair(const Histogram& h, int first, int second, double shift) {
    TofPair pair;
    pair.first = first;
    pair.second = second;
    pair.outsideRange = h.underflow() + h.overflow();
    pair.count = h.inRange() + pair.outsideRange;
    const BinRange window = PeakWindow(h);
    const Moments m = MomentsIn(h, window);
    pair.inWindow = m.n;
    pair.meanNs = m.mean - shift;
    pair.widthNs = m.sd;
    pair.meanErrorNs = m.n > 1 ? m.sd / std::sqrt(static_cast<double>(m.n)) : kNaN;
    pair.windowLowNs = m.n > 0 ? h.lowEdge(window.first) - shift : kNaN;
    pair.windowHighNs = m.n > 0 ? h.lowEdge(window.last + 1) - shift : kNaN;
    // The offsets move the bins, whole, so that the corrected values keep their
    // places within them.
    pair.binNs = kDistributionBinNs;
    pair.lowNs = -kDistributionEdgeNs - shift;
    pair.bins = DistributionBins(h);
    return pair;
}

// Events that two pairs share, of those inside their windows: the events where
// all their channels rose, scaled by the share of each pair's events in its window.
double SharedEvents(const RunSummaries& summaries, const TofPair& p, const TofPair& q) {
    const unsigned channels =
        1u << (p.first - 1) | 1u << (p.second - 1) | 1u << (q.first - 1) | 1u << (q.second - 1);
    std::int64_t shared = 0;
    for (unsigned set = 0; set < 16; ++set) {
        if ((set & channels) == channels)
            shared += summaries.risingSetEvents(set);
    }
    if (p.count == 0 || q.count == 0)
        return 0;
    const double kept = static_cast<double>(p.inWindow) / static_cast<double>(p.count) *
                        static_cast<double>(q.inWindow) / static_cast<double>(q.count);
    return static_cast<double>(shared) * std::sqrt(kept);
}

// The variance of the differences of channels a and b (0 for a channel with itself).
double PairVariance(const std::vector<TofPair>& pairs, int a, int b) {
    if (a == b)
        return 0;
    const int index = ChannelPairIndex(std::min(a, b), std::max(a, b));
    const double width = pairs[static_cast<std::size_t>(index)].widthNs;
    return std::isfinite(width) ? width * width : 0.0;
}

// The covariance of t(b) - t(a) and t(d) - t(c) over the events where all rose,
// from the variances of the pairs alone.
double EventCovariance(const std::vector<TofPair>& pairs, const TofPair& p, const TofPair& q) {
    const int a = p.first, b = p.second, c = q.first, d = q.second;
    return (PairVariance(pairs, b, c) + PairVariance(pairs, a, d) - PairVariance(pairs, b, d) -
            PairVariance(pairs, a, c)) /
           2;
}

// Saved offsets are mean differences to the same channel 1, so their errors are
// correlated: by 1/2 when all channels spread alike and fire together.
constexpr double kOffsetCorrelation = 0.5;

double OffsetCovariance(const TofPair& p, const TofPair& q, const ChannelOffsets& errors) {
    double covariance = 0;
    for (int j = 1; j <= 4; ++j) {
        for (int k = 1; k <= 4; ++k) {
            const int inP = (j == p.second) - (j == p.first);
            const int inQ = (k == q.second) - (k == q.first);
            const double correlation = j == k ? 1.0 : j > 1 && k > 1 ? kOffsetCorrelation : 0.0;
            covariance += inP * inQ * correlation * errors[j - 1] * errors[k - 1];
        }
    }
    return covariance;
}

double MeanCovariance(const RunSummaries& summaries, const std::vector<TofPair>& pairs,
                      const TofPair& p, const TofPair& q) {
    if (&p == &q)
        return p.meanErrorNs * p.meanErrorNs;
    const double shared = SharedEvents(summaries, p, q);
    if (shared <= 0)
        return 0;
    return EventCovariance(pairs, p, q) * shared /
           (static_cast<double>(p.inWindow) * static_cast<double>(q.inWindow));
}

bool UsableForSpeed(const TofPair& pair) {
    return pair.inWindow > 1 && std::isfinite(pair.meanErrorNs) && pair.meanErrorNs > 0;
}

// A slope within this many errors of zero does not grow with the distance.
constexpr double kFlatSlopeSigmas = 3;
std::string WhyNoSpeed(double slope, double slopeError, double spacingCm);

// The weighted fit through zero of the mean differences against distance, and
// the error of its slope from the full covariance of the pairs' means.
void FitSpeed(const RunSummaries& summaries, const ChannelOffsets& appliedErrors, TofStudy& study) {
    const std::vector<TofPair>& pairs = study.pairs;
    std::vector<double> weights(pairs.size(), 0.0);
    double sumWDD = 0, sumWDT = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (!UsableForSpeed(pairs[i]))
            continue;
        const double distance = (pairs[i].second - pairs[i].first) * study.spacingCm;
        weights[i] = 1 / (MeanCovariance(summaries, pairs, pairs[i], pairs[i]) +
                          OffsetCovariance(pairs[i], pairs[i], appliedErrors));
        sumWDD += weights[i] * distance * distance;
        sumWDT += weights[i] * distance * pairs[i].meanNs;
    }
    if (sumWDD <= 0) {
        study.speedWhy = "too few events in which two channels rose";
        return;
    }
    const double slope = sumWDT / sumWDD;  // ns per cm
    double variance = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        for (std::size_t j = 0; j < pairs.size(); ++j) {
            if (weights[i] == 0 || weights[j] == 0)
                continue;
            const double ai = weights[i] * (pairs[i].second - pairs[i].first) * study.spacingCm;
            const double aj = weights[j] * (pairs[j].second - pairs[j].first) * study.spacingCm;
            variance += ai * aj *
                        (MeanCovariance(summaries, pairs, pairs[i], pairs[j]) +
                         OffsetCovariance(pairs[i], pairs[j], appliedErrors));
        }
    }
    const double slopeError = std::sqrt(std::max(0.0, variance)) / sumWDD;
    const double speed = 1 / (slope * kSpeedOfLightCmPerNs);
    const double speedError = std::fabs(speed) * slopeError / std::fabs(slope);
    if (slope > 0 && speed <= kFastestMeasuredSpeed && speedError < speed) {
        study.speedMade = true;
        study.speedOfLightFraction = speed;
        study.speedError = speedError;
        return;
    }
    study.speedWhy = WhyNoSpeed(slope, slopeError, study.spacingCm);
    if (slope > 0)
        study.speedWhy += " (the fit gives " + Fixed(speed, 3) + " +- " + Fixed(speedError, 3) +
                          " of the speed of light)";
}

// The flight time over one spacing and its error, in words.
std::string FlightWords(double slope, double slopeError, double spacingCm) {
    return Fixed(slope * spacingCm, 3) + " +- " + Fixed(slopeError * spacingCm, 3) + " ns over " +
           Fixed(spacingCm, 1) + " cm, where light takes " +
           Fixed(spacingCm / kSpeedOfLightCmPerNs, 3) + " ns";
}

// Why a fitted slope (ns per cm) gives no speed: the timing spread hides the flight,
// the differences do not grow (paddles together), fall (muons going up) or grow
// too little for any muon.
std::string WhyNoSpeed(double slope, double slopeError, double spacingCm) {
    const double light = 1 / kSpeedOfLightCmPerNs;
    const std::string flight = FlightWords(slope, slopeError, spacingCm);
    if (slopeError > light / 2)
        return "the spacing is too small for the timing spread (" + flight +
               "); set the paddles further apart or take more events";
    if (std::fabs(slope) <= kFlatSlopeSigmas * slopeError)
        return "the differences do not grow with the distance (" + flight +
               "): the paddles seem to be together, not " + Fixed(spacingCm, 1) + " cm apart";
    if (slope < 0)
        return "the differences shrink with the distance (" + flight +
               "): the muons seem to go up, or the offsets are not applied";
    return "faster than " + Fixed(kFastestMeasuredSpeed, 1) +
           " times the speed of light, so no muon's (" + flight +
           "): the spacing is smaller than given, the offsets do not fit this setup, or many "
           "muons go up";
}

// The peak's window widened to be even about zero once the offsets are taken
// off, so that muons going up, whose differences mirror those going down, count
// even when their few lie beyond the peak.
BinRange DirectionWindow(const Histogram& h, double shift) {
    const BinRange peak = PeakWindow(h);
    if (peak.first > peak.last)
        return peak;
    const double reach = std::max(std::fabs(h.lowEdge(peak.first) - shift),
                                  std::fabs(h.lowEdge(peak.last + 1) - shift));
    return BinsBetween(h, shift - reach, shift + reach);
}

// The share of a difference, counted in whole TMC counts, whose true value lies
// below zero: half for a corrected zero, as the count rounds either way, and in
// proportion for one that offsets moved off the counts' steps.
double ShareBelowZero(double correctedNs) {
    return std::clamp(0.5 - correctedNs / kDistributionBinNs, 0.0, 1.0);
}

// Beyond this share seeming to go up by the spread alone, the flight is lost in it.
constexpr double kMostUpFromTiming = 0.4;

// The squared widths of the pairs against the squared number of spacings between
// their channels: w² = spread² + k²·mix, where a share f going up each way adds
// mix = 4 f (1 - f) t² of a flight t over one spacing to the timing's own spread.
struct WidthFit {
    double spread2 = 0;  // ns², of a pair's difference from timing alone
    double mix = 0;      // ns²
};

WidthFit FitWidths(const std::vector<TofPair>& pairs) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const TofPair& pair : pairs) {
        if (!UsableForSpeed(pair) || !(pair.widthNs > 0))
            continue;
        const double k2 = std::pow(pair.second - pair.first, 2);
        const double w2 = pair.widthNs * pair.widthNs;
        n += 1;
        sx += k2;
        sy += w2;
        sxx += k2 * k2;
        sxy += k2 * w2;
    }
    const double det = n * sxx - sx * sx;
    if (n == 0)
        return {};
    if (det <= 0)
        return {sy / n, 0};
    const double mix = (n * sxy - sx * sy) / det;
    const double spread2 = (sy - mix * sx) / n;
    // Widths that do not grow with the distance hold no mix of directions.
    return spread2 > 0 && mix > 0 ? WidthFit{spread2, mix} : WidthFit{sy / n, 0};
}

// The share of muons going down that the timing's own spread makes seem to go
// up, over the events of each outermost pair. The mean differences shrink as
// (1 - 2f) t with a share f going up, so the flight t over one spacing is that
// of the speed measured with the widths' mix added back: t² = m² + mix.
double UpFromTiming(const TofStudy& study, const std::array<std::int64_t, kChannelPairCount>& n) {
    const WidthFit widths = FitWidths(study.pairs);
    const double spread = std::sqrt(widths.spread2);
    const double meanFlight = study.spacingCm / (study.speedOfLightFraction * kSpeedOfLightCmPerNs);
    const double flight = std::sqrt(meanFlight * meanFlight + widths.mix);
    double seeming = 0;
    for (int p = 0; p < kChannelPairCount; ++p) {
        const TofPair& pair = study.pairs[static_cast<std::size_t>(p)];
        const double flightNs = (pair.second - pair.first) * flight;
        const double below =
            spread > 0 ? 0.5 * std::erfc(flightNs / (spread * std::sqrt(2.0))) : 0.0;
        seeming += static_cast<double>(n[static_cast<std::size_t>(p)]) * below;
    }
    return seeming / static_cast<double>(study.directionEvents);
}

// The share going up, once what the timing spread alone gives is taken off.
void TakeOffTimingSpread(const std::array<std::int64_t, kChannelPairCount>& n, TofStudy& study) {
    if (!study.speedMade) {
        study.fractionUpWhy =
            "no speed is measured, so the flight that the timing spread blurs is unknown";
        return;
    }
    const double e = UpFromTiming(study, n);
    study.fractionUpFromTiming = e;
    if (e > kMostUpFromTiming) {
        study.fractionUpWhy = "the timing spread alone makes " + Fixed(100 * e, 1) +
                              " % of muons going down seem to go up";
        return;
    }
    study.fractionUpDeterminable = true;
    study.fractionGoingUp = (study.fractionUp - e) / (1 - 2 * e);
    study.fractionGoingUpError = study.fractionUpError / (1 - 2 * e);
}

void FindDirection(const RunSummaries& summaries, const ChannelOffsets& applied, TofStudy& study) {
    double up = 0;
    std::int64_t events = 0;
    std::array<std::int64_t, kChannelPairCount> pairEvents{};
    for (int p = 0; p < kChannelPairCount; ++p) {
        const auto [first, second] = kChannelPairs[p];
        const Histogram& h = summaries.outermostDifferences(p);
        const double shift = ShiftOf(applied, first, second);
        const BinRange window = DirectionWindow(summaries.edgeDifferences(p), shift);
        for (std::size_t i = window.first; i <= window.last && i < h.size(); ++i) {
            const double corrected = BinCentre(h, i) - shift;
            const double c = static_cast<double>(h.count(i));
            up += c * ShareBelowZero(corrected);
            pairEvents[static_cast<std::size_t>(p)] += h.count(i);
        }
        events += pairEvents[static_cast<std::size_t>(p)];
    }
    study.directionEvents = events;
    if (events == 0) {
        study.fractionUpWhy = "no event has two channels that rose in their pair's window";
        return;
    }
    const double n = static_cast<double>(events);
    study.fractionUp = up / n;
    study.fractionUpError = std::sqrt(study.fractionUp * (1 - study.fractionUp) / n);
    TakeOffTimingSpread(pairEvents, study);
}

std::string JsonList(const ChannelOffsets& values) {
    std::string out = "[";
    for (std::size_t k = 0; k < values.size(); ++k)
        out += (k == 0 ? "" : ", ") + JsonNumber(values[k]);
    return out + "]";
}

std::string PairJson(const TofPair& pair) {
    return "{\"first\": " + std::to_string(pair.first) +
           ", \"second\": " + std::to_string(pair.second) +
           ", \"count\": " + std::to_string(pair.count) +
           ", \"in_window\": " + std::to_string(pair.inWindow) +
           ", \"mean_ns\": " + JsonNumber(pair.meanNs) +
           ", \"mean_error_ns\": " + JsonNumber(pair.meanErrorNs) +
           ", \"width_ns\": " + JsonNumber(pair.widthNs) + ", \"window_ns\": [" +
           JsonNumber(pair.windowLowNs) + ", " + JsonNumber(pair.windowHighNs) + "]}";
}

std::string NumberOrNull(bool known, double value) {
    return known ? JsonNumber(value) : std::string("null");
}

std::string SpeedJson(const TofStudy& study) {
    if (!study.speedMade)
        return "null";
    return "{\"fraction_of_c\": " + JsonNumber(study.speedOfLightFraction) +
           ", \"error\": " + JsonNumber(study.speedError) + "}";
}

// A pair's bins, moved by its offsets, into the table's rows: each into the row
// its centre falls in.
void AddToRows(const TofPair& pair, std::size_t column, std::vector<std::vector<double>>& rows) {
    for (std::size_t i = 0; i < pair.bins.size(); ++i) {
        const double centre = pair.lowNs + pair.binNs * (static_cast<double>(i) + 0.5);
        const double row = std::floor((centre + kDistributionEdgeNs) / kDistributionBinNs);
        if (row >= 0 && row < static_cast<double>(rows.size()))
            rows[static_cast<std::size_t>(row)][column] += static_cast<double>(pair.bins[i]);
    }
}

std::string PairName(const TofPair& pair) {
    return "ch" + std::to_string(pair.second) + "-ch" + std::to_string(pair.first);
}

std::string GoingUpText(const TofStudy& study) {
    if (!study.fractionUpDeterminable)
        return "Going up: not determinable: " + study.fractionUpWhy + "\n";
    return "Going up: " + Fixed(100 * study.fractionGoingUp, 2) + " +- " +
           Fixed(100 * study.fractionGoingUpError, 2) + " % of " +
           std::to_string(study.directionEvents) + " muons (" + Fixed(100 * study.fractionUp, 2) +
           " % seem to, of which the timing spread alone gives " +
           Fixed(100 * study.fractionUpFromTiming, 2) + " %)\n";
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> Fields(std::string_view row) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t comma = row.find(','); comma != std::string_view::npos;
         comma = row.find(',', start)) {
        fields.push_back(Trimmed(row.substr(start, comma - start)));
        start = comma + 1;
    }
    fields.push_back(Trimmed(row.substr(start)));
    return fields;
}

bool ReadNumber(std::string_view field, double& value) {
    const std::string text(field);
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

constexpr const char* kHeaderRow = "channel,offset_ns,error_ns";
constexpr const char* kShortHeaderRow = "channel,offset_ns";

// One row "channel,offset_ns[,error_ns]"; false, with the reason, when it is not one.
bool ReadRow(std::string_view row, std::array<bool, 4>& seen, ChannelOffsets& offsets,
             ChannelOffsets& errors, std::string& reason) {
    const std::vector<std::string_view> fields = Fields(row);
    if (fields.size() < 2 || fields.size() > 3) {
        reason = "a row holds a channel, its offset in ns and, if known, its error";
        return false;
    }
    double channel = 0, offset = 0, error = 0;
    if (!ReadNumber(fields[0], channel) || channel != std::floor(channel) || channel < 1 ||
        channel > 4) {
        reason = "the channel is not 1, 2, 3 or 4";
        return false;
    }
    const auto k = static_cast<std::size_t>(channel) - 1;
    if (seen[k]) {
        reason = "channel " + std::to_string(k + 1) + " is given twice";
        return false;
    }
    if (!ReadNumber(fields[1], offset) || std::fabs(offset) > RunSummaries::kEdgeRangeNs) {
        reason = "the offset is not a number of ns between -150 and 150";
        return false;
    }
    if (fields.size() == 3 && (!ReadNumber(fields[2], error) || error < 0)) {
        reason = "the error is not a number of ns, 0 or more";
        return false;
    }
    seen[k] = true;
    offsets[k] = offset;
    errors[k] = error;
    return true;
}

}  // namespace

TofStudy StudyTimeOfFlight(const RunSummaries& summaries, const TofOptions& options) {
    TofStudy study;
    study.spacingCm = options.spacingCm;
    study.offsetsApplied = options.offsets.has_value();
    study.appliedOffsetsNs = options.offsets.value_or(ChannelOffsets{});
    study.appliedOffsetErrorsNs = options.offsetErrors.value_or(ChannelOffsets{});
    for (int p = 0; p < kChannelPairCount; ++p) {
        const auto [first, second] = kChannelPairs[p];
        study.pairs.push_back(StudyPair(summaries.edgeDifferences(p), first, second,
                                        ShiftOf(study.appliedOffsetsNs, first, second)));
    }
    study.offsetsNs = {0, kNaN, kNaN, kNaN};
    study.offsetErrorsNs = {0, kNaN, kNaN, kNaN};
    for (int k = 2; k <= 4; ++k) {
        const TofPair& pair = study.pairs[static_cast<std::size_t>(ChannelPairIndex(1, k))];
        if (pair.inWindow > 1) {
            study.offsetsNs[k - 1] = pair.meanNs + ShiftOf(study.appliedOffsetsNs, 1, k);
            study.offsetErrorsNs[k - 1] = pair.meanErrorNs;
        }
    }
    study.fractionUp = kNaN;
    study.fractionUpError = kNaN;
    if (options.spacingCm <= 0) {
        study.speedWhy = "no spacing given";
        return study;
    }
    FitSpeed(summaries, study.appliedOffsetErrorsNs, study);
    FindDirection(summaries, study.appliedOffsetsNs, study);
    return study;
}

PlotTable TofTable(const TofStudy& study) {
    PlotTable table;
    table.columns = {"low_ns", "high_ns"};
    for (const TofPair& pair : study.pairs)
        table.columns.push_back(PairName(pair));
    if (study.pairs.empty())
        return table;
    for (std::size_t i = 0; i < kDistributionBins; ++i) {
        const double low = -kDistributionEdgeNs + kDistributionBinNs * static_cast<double>(i);
        table.rows.push_back({low, low + kDistributionBinNs});
        table.rows.back().resize(2 + study.pairs.size(), 0.0);
    }
    for (std::size_t p = 0; p < study.pairs.size(); ++p)
        AddToRows(study.pairs[p], 2 + p, table.rows);
    table.notes.push_back(study.offsetsApplied
                              ? "rising-edge differences t(second) - t(first) with the offsets "
                                "applied, each count in the row its corrected value falls in: "
                                "ch2 " +
                                    Fixed(study.appliedOffsetsNs[1], 3) + ", ch3 " +
                                    Fixed(study.appliedOffsetsNs[2], 3) + ", ch4 " +
                                    Fixed(study.appliedOffsetsNs[3], 3) + " ns"
                              : "rising-edge differences t(second) - t(first), no offsets applied");
    for (const TofPair& pair : study.pairs) {
        table.notes.push_back(
            PairName(pair) + ": " + std::to_string(pair.count) + " events, " +
            std::to_string(pair.outsideRange) + " beyond +-150 ns, mean " + Fixed(pair.meanNs, 3) +
            " ns over the " + std::to_string(pair.inWindow) + " from " +
            Fixed(pair.windowLowNs, 2) + " to " + Fixed(pair.windowHighNs, 2) + " ns");
    }
    return table;
}

std::string TofReportText(const TofStudy& study) {
    std::string out =
        "Time of flight (rising edges, t(second) - t(first) in ns, over the window "
        "around each peak):\n";
    for (const TofPair& pair : study.pairs) {
        out += "  " + PairName(pair) + ": " + std::to_string(pair.count) + " events, mean " +
               Fixed(pair.meanNs, 3) + " +- " + Fixed(pair.meanErrorNs, 3) + ", width " +
               Fixed(pair.widthNs, 2) + " (" + std::to_string(pair.inWindow) + " in the window)\n";
    }
    out += "Offsets against channel 1 measured here: ch2 " + Fixed(study.offsetsNs[1], 3) +
           ", ch3 " + Fixed(study.offsetsNs[2], 3) + ", ch4 " + Fixed(study.offsetsNs[3], 3) +
           " ns\n";
    if (study.offsetsApplied)
        out += "Offsets applied: ch2 " + Fixed(study.appliedOffsetsNs[1], 3) + ", ch3 " +
               Fixed(study.appliedOffsetsNs[2], 3) + ", ch4 " +
               Fixed(study.appliedOffsetsNs[3], 3) + " ns\n";
    if (study.spacingCm <= 0)
        return out;
    if (!study.offsetsApplied)
        out +=
            "No offsets applied: the cables' delays are in the differences (save them with "
            "the paddles together, then apply them)\n";
    out += "Speed with the paddles " + Fixed(study.spacingCm, 1) + " cm apart: ";
    out += study.speedMade ? Fixed(study.speedOfLightFraction, 3) + " +- " +
                                 Fixed(study.speedError, 3) + " of the speed of light\n"
                           : "not measured: " + study.speedWhy + "\n";
    return out + GoingUpText(study);
}

std::string TofJson(const TofStudy& study) {
    std::string out = "{\n  \"offsets_ns\": " + JsonList(study.offsetsNs);
    out += ",\n  \"offset_errors_ns\": " + JsonList(study.offsetErrorsNs);
    out += ",\n  \"offsets_applied\": " + std::string(study.offsetsApplied ? "true" : "false");
    out += ",\n  \"applied_offsets_ns\": " +
           (study.offsetsApplied ? JsonList(study.appliedOffsetsNs) : std::string("null"));
    out += ",\n  \"applied_offset_errors_ns\": " +
           (study.offsetsApplied ? JsonList(study.appliedOffsetErrorsNs) : std::string("null"));
    out += ",\n  \"pairs\": [";
    for (std::size_t i = 0; i < study.pairs.size(); ++i)
        out += (i == 0 ? "\n   " : ",\n   ") + PairJson(study.pairs[i]);
    out += "\n  ]";
    out += ",\n  \"spacing_cm\": " +
           (study.spacingCm > 0 ? JsonNumber(study.spacingCm) : std::string("null"));
    out += ",\n  \"speed\": " + SpeedJson(study);
    if (!study.speedMade)
        out += ",\n  \"speed_why\": " + JsonString(study.speedWhy);
    const bool up = study.fractionUpDeterminable;
    out += ",\n  \"fraction_up\": " + NumberOrNull(up, study.fractionGoingUp);
    out += ",\n  \"fraction_up_error\": " + NumberOrNull(up, study.fractionGoingUpError);
    if (!up && study.spacingCm > 0)
        out += ",\n  \"fraction_up_why\": " + JsonString(study.fractionUpWhy);
    out += ",\n  \"fraction_seeming_up\": " +
           NumberOrNull(study.directionEvents > 0, study.fractionUp);
    out += ",\n  \"fraction_up_from_timing\": " + NumberOrNull(up, study.fractionUpFromTiming);
    out += ",\n  \"direction_events\": " + std::to_string(study.directionEvents);
    return out + "\n }";
}

std::string OffsetsFileText(const ChannelOffsets& offsets) {
    return OffsetsFileText(offsets, ChannelOffsets{});
}

std::string OffsetsFileText(const ChannelOffsets& offsets, const ChannelOffsets& errors) {
    std::string out =
        "# Time-of-flight offsets of a detector board: ns to take off each channel's rising\n"
        "# edge, measured against channel 1 with the paddles together.\n";
    out += kHeaderRow;
    out += "\n";
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        out +=
            std::to_string(k + 1) + "," + Fixed(offsets[k], 3) + "," + Fixed(errors[k], 3) + "\n";
    }
    return out;
}

bool ParseOffsetsFile(std::string_view text, ChannelOffsets& offsets, std::string& error) {
    ChannelOffsets errors{};
    return ParseOffsetsFile(text, offsets, errors, error);
}

bool ParseOffsetsFile(std::string_view text, ChannelOffsets& offsets, ChannelOffsets& errors,
                      std::string& error) {
    ChannelOffsets readOffsets{}, readErrors{};
    std::array<bool, 4> seen{};
    bool headerSeen = false;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        lineNumber += 1;
        if (line.empty() || line.front() == '#')
            continue;
        std::string reason;
        if (!headerSeen) {
            if (line != kHeaderRow && line != kShortHeaderRow) {
                error = "Line " + std::to_string(lineNumber) + " is not the header row \"" +
                        kHeaderRow + "\".";
                return false;
            }
            headerSeen = true;
        } else if (!ReadRow(line, seen, readOffsets, readErrors, reason)) {
            error = "Line " + std::to_string(lineNumber) + ": " + reason + ".";
            return false;
        }
    }
    if (!headerSeen) {
        error = std::string("There is no header row \"") + kHeaderRow + "\".";
        return false;
    }
    for (std::size_t k = 0; k < seen.size(); ++k) {
        if (!seen[k]) {
            error = "Channel " + std::to_string(k + 1) + " has no row.";
            return false;
        }
    }
    offsets = readOffsets;
    errors = readErrors;
    return true;
}

}  // namespace velk
