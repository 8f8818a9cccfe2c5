/*
 * Folds finished batch passes into one combined study. add() turns each pass into a Digest. It
 * always keeps the pass's table row. For an included run it also keeps the flux study, events per
 * minute, counters and candidate tallies, and merges the run's distributions into one pool,
 * created from the first included run. combined() sorts the digests by first event and then by
 * file, sums the included ones and fits the pooled lifetimes. It then measures each run's own fit
 * against that pooled fit and flags mixed boards or setups. combined() changes nothing, so it may
 * be called between any two add() calls.
 */
#include "RunsCombiner.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "analysis/PlotData.h"

namespace velk {

namespace {

// Turns the span of event seconds into the run's hours.
constexpr double kSecondsPerHour = 3600;

// Shorter text is refused outright, so the substr calls in ReadableUtc never reach past the end of
// a string that passed this check.
bool AllDigits(const std::string& text, std::size_t count) {
    if (text.size() < count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// The board's "ddmmyy" and "hhmmss.sss" as "20yy-mm-dd hh:mm:ss"; empty for a date
// of zeros (no fix) or one that is not a date.
std::string ReadableUtc(const std::string& date, const std::string& time) {
    // The fraction of the time is ignored: "150324" with "123456.789" gives "2024-03-15 12:34:56",
    // the year taken from the last pair of the date.
    if (date.size() != 6 || !AllDigits(date, 6) || !AllDigits(time, 6) || date == "000000")
        return {};
    return "20" + date.substr(4, 2) + "-" + date.substr(2, 2) + "-" + date.substr(0, 2) + " " +
           time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2);
}

// Dereferences the summaries unchecked; add() calls it only after refusing a result without them.
CombinedRunRow RowOf(const RunResult& result, bool included, const FitOptions& options) {
    const RunSummaries& s = *result.summaries;
    CombinedRunRow row;
    row.file = result.inputPath();
    row.serial = result.totals.Setup.SerialNumber;
    row.beginDate = result.totals.BeginDate;
    row.beginTime = result.totals.BeginTime;
    row.endDate = result.endDate;
    row.endTime = result.endTime;
    row.beginUtc = ReadableUtc(row.beginDate, row.beginTime);
    row.endUtc = ReadableUtc(row.endDate, row.endTime);
    row.firstSecond = s.firstEventSecond();
    row.lastSecond = s.lastEventSecond();
    row.gpsTime = s.gpsTime();
    // A span of zero or less, such as a run with a single event second, gives 0 hours and rate 0
    // instead of a division by zero. Example: 7200 s and 14400 valid events give 2 hours and 2
    // events per second.
    const std::int64_t span = row.lastSecond - row.firstSecond;
    row.hours = span > 0 ? static_cast<double>(span) / kSecondsPerHour : 0.0;
    row.events = result.counters().ValidEvents;
    row.ratePerSecond = span > 0 ? static_cast<double>(row.events) / static_cast<double>(span) : 0;
    row.candidates = s.eventsWithCandidate();
    row.fit = FitRunLifetimes(s, options);
    row.findings = result.findings;
    row.gateNs = result.totals.Setup.GateWindow;
    row.coincidenceLevel = result.totals.Setup.CoincidenceLevel;
    row.included = included;
    return row;
}

// Channels are indexed from 1 to kChannels, as in every channel array of these counters.
void AddChannels(ChannelArray<std::int64_t>& sum, const ChannelArray<std::int64_t>& add) {
    for (int n = 1; n <= kChannels; ++n)
        sum[n] += add[n];
}

// Sums the listed fields one by one; any field of RunCounters not listed here keeps its value in
// `sum`.
void AddCounters(RunCounters& sum, const RunCounters& c) {
    sum.HeaderLines += c.HeaderLines;
    sum.DataLines += c.DataLines;
    sum.InvalidGPSStatus += c.InvalidGPSStatus;
    sum.NoGPSUpdate += c.NoGPSUpdate;
    sum.NoFPGAClock += c.NoFPGAClock;
    sum.ValidDataLines += c.ValidDataLines;
    sum.EventsTotal += c.EventsTotal;
    sum.InvalidEvents += c.InvalidEvents;
    sum.ValidEvents += c.ValidEvents;
    AddChannels(sum.MissingOnly, c.MissingOnly);
    AddChannels(sum.CoincidenceCount, c.CoincidenceCount);
    sum.TriggersTotal += c.TriggersTotal;
    AddChannels(sum.ChTriggerCount, c.ChTriggerCount);
    sum.RisingOrphans += c.RisingOrphans;
    sum.FallingOrphans += c.FallingOrphans;
    sum.FallingBefore += c.FallingBefore;
    sum.NormalTriggers += c.NormalTriggers;
    sum.MultipleTriggers += c.MultipleTriggers;
    sum.EventsCompleted += c.EventsCompleted;
}

// Only included runs with their own fit and a positive error take part, and `!(x > 0)` also turns
// away a NaN error. Example: a run tau of 2.3 against a pooled 2.2 with error 0.05 gives a pull of
// 2. The pooled tau comes from the same data, so one degree of freedom is taken off. A single
// fitted run gives 0 rather than -1.
void CheckConsistency(CombinedRuns& c) {
    if (!c.fit.ok())
        return;
    int fitted = 0;
    for (CombinedRunRow& row : c.runs) {
        if (!row.included || !row.fit.ok() || !(row.fit.tauError > 0))
            continue;
        const double pull = (row.fit.tau - c.fit.tau) / row.fit.tauError;
        row.pull = pull;
        row.disagrees = std::fabs(pull) > kDisagreeSigmas;
        c.consistencyChi2 += pull * pull;
        ++fitted;
    }
    c.fittedRuns = fitted;
    c.consistencyNdf = std::max(0, fitted - 1);
    c.consistencyProbability = ChiSquareProbability(c.consistencyChi2, c.consistencyNdf);
}

// Only included rows count. An excluded run from another board or setup does not raise either
// flag, and one distinct value means no mix.
void NoteMixtures(CombinedRuns& c) {
    std::set<std::string> boards;
    std::set<std::pair<std::int32_t, std::int32_t>> setups;
    for (const CombinedRunRow& row : c.runs) {
        if (!row.included)
            continue;
        boards.insert(row.serial);
        setups.insert({row.gateNs, row.coincidenceLevel});
    }
    c.mixedBoards = boards.size() > 1;
    c.mixedSetups = setups.size() > 1;
}

}  // namespace

RunsCombiner::RunsCombiner(FitOptions options, CombinedStudyOptions studies)
    : options_(std::move(options)), studies_(std::move(studies)) {}

// A result that did not finish, or has no summaries, is dropped entirely: it does not even get a
// table row.
void RunsCombiner::add(const RunResult& result, bool included) {
    if (result.status != BatchStatus::Finished || !result.summaries)
        return;
    const RunSummaries& s = *result.summaries;
    Digest d;
    d.row = RowOf(result, included, options_);
    if (included) {
        // The pool takes its lifetime limits from the first included run.
        if (!distributions_)
            distributions_ = std::make_shared<RunSummaries>(s.minLifetime(), s.maxLifetime());
        distributions_->mergeDistributions(s);
        d.flux = StudyFlux(s, studies_.flux);
        // Each minute is cut down to its event count, so that the run's summaries need not be
        // kept.
        std::vector<std::int64_t> perMinute;
        perMinute.reserve(s.countsPerMinute().size());
        for (const DataLineCounts& m : s.countsPerMinute())
            perMinute.push_back(m.events());
        d.rate = {result.inputPath(), s.firstMinute(), s.gpsTime(), std::move(perMinute)};
        d.counters = result.counters();
        d.candidates = s.candidates();
        d.eventsWithCandidate = s.eventsWithCandidate();
        // Kept so that a fit asked with gate 0 can use the longest gate of the included runs.
        d.longestGate = s.longestGate();
    }
    digests_.push_back(std::move(d));
}

CombinedRuns RunsCombiner::combined() const {
    // A stable order whatever the order of the runs: first event, then file.
    std::vector<const Digest*> order;
    // Pointers into digests_ stay valid because nothing is added while this const method runs.
    for (const Digest& d : digests_)
        order.push_back(&d);
    std::sort(order.begin(), order.end(), [](const Digest* a, const Digest* b) {
        return std::make_tuple(a->row.firstSecond, a->row.file) <
               std::make_tuple(b->row.firstSecond, b->row.file);
    });
    CombinedRuns c;
    // With gateNs 0 in the options, the pooled fit uses the longest included gate. Example: runs
    // with gates 8000 and 10000 fit with 10000.
    FitOptions combinedOptions = options_;
    std::vector<FluxStudy> fluxes;
    for (const Digest* d : order) {
        c.runs.push_back(d->row);
        if (!d->row.included)
            continue;
        ++c.includedRuns;
        c.candidates += d->candidates;
        c.eventsWithCandidate += d->eventsWithCandidate;
        AddCounters(c.totals, d->counters);
        if (options_.gateNs == 0)
            combinedOptions.gateNs = std::max(combinedOptions.gateNs, d->longestGate);
        fluxes.push_back(d->flux);
        c.rate.push_back(d->rate);
    }
    // Without any included run, the lifetimes, fit and time of flight keep their defaults. The
    // distributions are still an empty pool with limits 0 and 0, so the result never holds null.
    if (distributions_) {
        c.minLifetime = distributions_->minLifetime();
        c.maxLifetime = distributions_->maxLifetime();
        // Bin by bin; the pool gives every run the same limits, so the bins line up.
        c.eventLifetimes = distributions_->eventLifetimes();
        c.fit = FitLifetime(c.eventLifetimes, combinedOptions);
        c.tof = StudyTimeOfFlight(*distributions_, studies_.tof);
        // A copy, so later add() calls cannot change a result already returned.
        c.distributions = std::make_shared<const RunSummaries>(*distributions_);
    } else {
        c.distributions = std::make_shared<const RunSummaries>(0, 0);
    }
    // The flux studies are combined in first-event order, and only those of included runs.
    c.flux = CombineFluxStudies(fluxes, studies_.flux);
    // Needs the pooled fit and the finished rows, so it runs after both.
    CheckConsistency(c);
    NoteMixtures(c);
    return c;
}

}  // namespace velk
