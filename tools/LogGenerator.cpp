#include "LogGenerator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "LogRandom.h"

namespace velk::loggen {
namespace {

// Time is kept in TMC counts of 1.25 ns since the start of the run; 32 of them make one
// tick of the 25 MHz counter.
constexpr std::uint64_t kFinePerTick = 32;
constexpr std::uint64_t kTicksPerSecond = 25'000'000;
constexpr double kFinePerNs = 0.8;
constexpr std::uint64_t kCounterSpan = std::uint64_t{1} << 32;
constexpr std::uint64_t kReadoutTicks = 25;  // board stays busy 1 us after the gate closes
constexpr int kLineLen = 72;
constexpr int kTailLen = kLineLen - 33;  // columns 34..72: 1PPS count and GPS fields
constexpr double kLinesPerEvent = 2.2;   // for estimating a run's length from --lines

constexpr char kHex[] = "0123456789ABCDEF";

void PutHex(char* p, std::uint32_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = kHex[v & 15];
        v >>= 4;
    }
}

void PutDec(char* p, std::uint32_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
}

// ---------------------------------------------------------------------------------------
// Output through one large buffer: the tool is used to make multi-million-line logs.

class Sink {
  public:
    Sink(std::FILE* out, std::string eol) : out_(out), eol_(std::move(eol)) {
        buf_.reserve(kFlushAt + 4096);
    }

    void line(std::string_view s) { lineWithEnd(s, eol_); }

    void lineWithEnd(std::string_view s, std::string_view end) {
        buf_.append(s);
        buf_.append(end);
        ++lines_;
        if (buf_.size() >= kFlushAt)
            flush();
    }

    bool flush() {
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), out_) != buf_.size()) {
            ok_ = false;
        }
        buf_.clear();
        return ok_;
    }

    std::uint64_t lines() const { return lines_; }
    const std::string& eol() const { return eol_; }
    bool ok() const { return ok_; }

  private:
    static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
    std::FILE* out_;
    std::string eol_;
    std::string buf_;
    std::uint64_t lines_ = 0;
    bool ok_ = true;
};

// ---------------------------------------------------------------------------------------
// Calendar: seconds since 2000-01-01 00:00:00 UTC, Gregorian rules.

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

struct Date {
    int year, month, day;
};

Date DateFromDays(std::uint64_t days) {
    Date d{2000, 1, 1};
    while (days >= static_cast<std::uint64_t>(IsLeap(d.year) ? 366 : 365)) {
        days -= IsLeap(d.year) ? 366 : 365;
        ++d.year;
    }
    while (days >= static_cast<std::uint64_t>(DaysInMonth(d.year, d.month))) {
        days -= DaysInMonth(d.year, d.month);
        ++d.month;
    }
    d.day = static_cast<int>(days) + 1;
    return d;
}

std::uint64_t DaysFromDate(const Date& d) {
    std::uint64_t days = 0;
    for (int y = 2000; y < d.year; ++y)
        days += IsLeap(y) ? 366 : 365;
    for (int m = 1; m < d.month; ++m)
        days += DaysInMonth(d.year, m);
    return days + static_cast<std::uint64_t>(d.day - 1);
}

// ---------------------------------------------------------------------------------------
// GPS: the receiver's report is the same for every line within one second, so the tail of
// the line (columns 34..72) is built once per second.

class GpsClock {
  public:
    GpsClock(Rng& rng, std::uint64_t startUtc, std::uint32_t counterOffset)
        : rng_(rng), startUtc_(startUtc), offset_(counterOffset) {
        sats_ = rng_.between(6, 10);
        baseDelay_ = rng_.between(60, 140);
        delay_ = baseDelay_ + rng_.between(-2, 2);
        build();
    }

    // Tail for lines whose time lies in run second `second`; seconds only move forward.
    const char* tailFor(std::uint64_t second) {
        if (second != second_) {
            while (second_ < second) {
                ++second_;
                step();
            }
            build();
        }
        return tail_.data();
    }

    int sats() const { return sats_; }

  private:
    void step() {
        if (rng_.chance(0.02))
            sats_ = std::clamp(sats_ + (rng_.chance(0.5) ? 1 : -1), 5, 12);
        delay_ = baseDelay_ + rng_.between(-2, 2);
    }

    void build() {
        char* p = tail_.data();
        std::memset(p, ' ', kTailLen);
        const std::uint64_t pps = (offset_ + second_ * kTicksPerSecond) % kCounterSpan;
        PutHex(p, static_cast<std::uint32_t>(pps), 8);
        const std::uint64_t utc = startUtc_ + second_;
        const std::uint64_t day = utc / 86400;
        const std::uint32_t sod = static_cast<std::uint32_t>(utc % 86400);
        if (day != day_) {
            day_ = day;
            date_ = DateFromDays(day);
        }
        // The receiver stamps its report with the second plus its own serial delay.
        PutDec(p + 9, sod / 3600, 2);
        PutDec(p + 11, sod / 60 % 60, 2);
        PutDec(p + 13, sod % 60, 2);
        p[15] = '.';
        PutDec(p + 16, static_cast<std::uint32_t>(std::clamp(delay_, 0, 999)), 3);
        PutDec(p + 20, static_cast<std::uint32_t>(date_.day), 2);
        PutDec(p + 22, static_cast<std::uint32_t>(date_.month), 2);
        PutDec(p + 24, static_cast<std::uint32_t>(date_.year % 100), 2);
        p[27] = 'A';
        PutDec(p + 29, static_cast<std::uint32_t>(sats_), 2);
        p[32] = '0';
        p[34] = delay_ < 0 ? '-' : '+';
        PutDec(p + 35, static_cast<std::uint32_t>(delay_ < 0 ? -delay_ : delay_), 4);
    }

    Rng& rng_;
    std::uint64_t startUtc_;
    std::uint64_t offset_;
    std::uint64_t second_ = 0;
    std::uint64_t day_ = ~std::uint64_t{0};
    Date date_{};
    int sats_ = 8;
    int baseDelay_ = 100;
    int delay_ = 100;
    std::array<char, kTailLen> tail_{};
};

// ---------------------------------------------------------------------------------------
// Physics of one event: which channels fire and when.

struct Pulse {
    int ch;             // 0..3
    std::int64_t rise;  // TMC counts from the start of the arrival tick
    std::int64_t fall;  // < 0: no falling edge seen
};

constexpr int kMaxPulses = 16;
constexpr int kMaxLines = 2 * kMaxPulses;

struct EventLines {
    int n = 0;
    std::uint32_t k[kMaxLines];  // tick within the event
    std::uint8_t w[kMaxLines][8];
};

class Physics {
  public:
    Physics(Rng& rng, double decayFraction, double lifetimeNs)
        : rng_(rng), decayFraction_(decayFraction), lifetimeFine_(lifetimeNs * kFinePerNs) {}

    // Draws the pulses of one event arriving `phase` TMC counts into its tick. A forced decay
    // is always kept inside the gate, at least two ticks after the first line.
    int draw(int phase, std::uint32_t gateTicks, bool forceDecay, Pulse* out) {
        int n = 0;
        const bool decay = rng_.chance(decayFraction_) || forceDecay;
        bool fired[4] = {false, false, false, false};
        int stop = -1;  // channel the decaying muon stopped in
        if (decay) {
            stop = rng_.between(1, 3);
            for (int c = 0; c <= stop; ++c)
                fired[c] = true;
        } else {
            const double u = rng_.uniform();
            if (u < 0.5) {
                for (bool& f : fired)
                    f = true;
            } else if (u < 0.8) {
                for (bool& f : fired)
                    f = true;
                fired[rng_.between(0, 3)] = false;
            } else {
                static constexpr int kPairs[6][2] = {{0, 1}, {1, 2}, {2, 3},
                                                     {0, 2}, {1, 3}, {0, 3}};
                const int* pair = kPairs[rng_.between(0, 5)];
                fired[pair[0]] = fired[pair[1]] = true;
            }
        }

        // The muon crosses the stack within a few ns, top channel first.
        std::int64_t firstRise = INT64_MAX;
        std::int64_t stopRise = 0;
        for (int c = 0; c < 4; ++c) {
            if (!fired[c])
                continue;
            const std::int64_t rise = phase + c + rng_.between(0, 6);
            out[n++] = {c, rise, rng_.chance(0.015) ? -1 : rise + tot()};
            firstRise = std::min(firstRise, rise);
            if (c == stop)
                stopRise = rise;
        }
        const std::int64_t base =
            firstRise / static_cast<std::int64_t>(kFinePerTick) * kFinePerTick;

        // An after-pulse or a second particle: a repeated rising edge on one channel.
        if (rng_.chance(0.04)) {
            const Pulse& p = out[rng_.between(0, n - 1)];
            if (p.fall >= 0) {
                const std::int64_t rise =
                    p.fall + 4 + static_cast<std::int64_t>(rng_.exponential(80.0));
                out[n++] = {p.ch, rise, rng_.chance(0.1) ? -1 : rise + 4 + rng_.between(0, 26)};
            }
        }

        // An accidental hit somewhere in the gate.
        if (rng_.chance(0.01)) {
            const std::int64_t rise =
                base + static_cast<std::int64_t>(rng_.below(gateTicks * kFinePerTick));
            out[n++] = {rng_.between(0, 3), rise, rise + tot()};
        }

        if (decay) {
            std::int64_t rise =
                stopRise + static_cast<std::int64_t>(rng_.exponential(lifetimeFine_));
            if (forceDecay) {
                for (int tries = 0; tries < 100 && !inGate(rise, base, gateTicks); ++tries) {
                    rise = stopRise + static_cast<std::int64_t>(rng_.exponential(lifetimeFine_));
                }
                if (!inGate(rise, base, gateTicks)) {
                    rise = base + static_cast<std::int64_t>(gateTicks / 2 * kFinePerTick);
                }
            }
            // The electron leaves a pulse in the stopping channel, sometimes also a neighbour.
            out[n++] = {stop, rise, rise + 4 + rng_.between(0, 32)};
            if (rng_.chance(0.4)) {
                const int other = stop == 3 || rng_.chance(0.5) ? stop - 1 : stop + 1;
                const std::int64_t r2 = rise + rng_.between(0, 4);
                out[n++] = {other, r2, r2 + 4 + rng_.between(0, 32)};
            }
        }
        return n;
    }

  private:
    // Time over threshold, 5..60 ns, mostly 12..40 ns.
    std::int64_t tot() {
        return rng_.chance(0.8) ? 10 + rng_.between(0, 22) : 4 + rng_.between(0, 44);
    }

    static bool inGate(std::int64_t rise, std::int64_t base, std::uint32_t gateTicks) {
        const std::int64_t k = (rise - base) / static_cast<std::int64_t>(kFinePerTick);
        return k >= 2 && k < static_cast<std::int64_t>(gateTicks);
    }

    Rng& rng_;
    double decayFraction_;
    double lifetimeFine_;
};

// Turns pulses into lines: one line per tick that holds an edge, all inside the gate.
// Returns the tick of the first line relative to the arrival tick.
std::uint32_t Place(Pulse* pulses, int n, std::uint32_t gateTicks, EventLines& ev) {
    std::sort(pulses, pulses + n, [](const Pulse& a, const Pulse& b) {
        // A full order, so that every standard library sorts alike.
        if (a.rise != b.rise)
            return a.rise < b.rise;
        return a.ch != b.ch ? a.ch < b.ch : a.fall < b.fall;
    });
    const std::int64_t tick = kFinePerTick;
    const std::int64_t base = pulses[0].rise / tick;

    struct Edge {
        std::uint32_t k;
        std::uint8_t word;  // 0..7: ch1 rising, ch1 falling, ch2 rising, ...
        std::uint8_t tmc;
    };
    Edge edges[kMaxLines];
    int ne = 0;
    auto taken = [&](std::uint32_t k, int word) {
        for (int i = 0; i < ne; ++i) {
            if (edges[i].k == k && edges[i].word == word)
                return true;
        }
        return false;
    };
    std::int64_t busyUntil[4] = {-1, -1, -1, -1};  // a discriminator that is high can't rise again
    for (int i = 0; i < n; ++i) {
        const Pulse& p = pulses[i];
        const std::int64_t kr = p.rise / tick - base;
        if (kr >= gateTicks || p.rise <= busyUntil[p.ch])
            continue;
        const int word = 2 * p.ch;
        if (taken(static_cast<std::uint32_t>(kr), word))
            continue;
        edges[ne++] = {static_cast<std::uint32_t>(kr), static_cast<std::uint8_t>(word),
                       static_cast<std::uint8_t>(p.rise % tick)};
        busyUntil[p.ch] = p.fall >= 0 ? p.fall : INT64_MAX;
        if (p.fall < 0)
            continue;
        const std::int64_t kf = p.fall / tick - base;
        if (kf < gateTicks && !taken(static_cast<std::uint32_t>(kf), word + 1)) {
            edges[ne++] = {static_cast<std::uint32_t>(kf), static_cast<std::uint8_t>(word + 1),
                           static_cast<std::uint8_t>(p.fall % tick)};
        }
    }
    std::sort(edges, edges + ne, [](const Edge& a, const Edge& b) { return a.k < b.k; });

    ev.n = 0;
    for (int i = 0; i < ne; ++i) {
        if (ev.n == 0 || ev.k[ev.n - 1] != edges[i].k) {
            ev.k[ev.n] = edges[i].k;
            std::memset(ev.w[ev.n], 0, 8);
            ++ev.n;
        }
        ev.w[ev.n - 1][edges[i].word] = static_cast<std::uint8_t>(0x20 | edges[i].tmc);
    }
    ev.w[0][0] |= 0x80;  // event trigger tag
    return static_cast<std::uint32_t>(base);
}

// ---------------------------------------------------------------------------------------

struct Settings {
    std::uint32_t gateNs;
    bool veto;
    int pipeDelay;
    int thresholds[4];
};

class Generator {
  public:
    Generator(const Options& opt, std::FILE* out)
        : opt_(opt),
          plan_(opt.seed, 1),
          physRng_(opt.seed, 2),
          gpsRng_(opt.seed, 3),
          faultRng_(opt.seed, 4),
          arrivalRng_(opt.seed, 5),
          sink_(out, opt.eol),
          physics_(physRng_, opt.decayFraction, opt.lifetimeNs) {}

    bool run() {
        planRun();
        GpsClock gps(gpsRng_, startUtc_, counterOffset_);
        gps_ = &gps;
        writeHeader();

        Pulse pulses[kMaxPulses];
        EventLines ev;
        std::uint64_t arrival = 0;  // TMC counts since the start
        std::uint64_t nextFreeTick = 0;
        std::uint64_t wrapTick = kCounterSpan - counterOffset_;
        bool wrapPlaced = !wrapInEvent_;
        const double meanGap = 1e9 * kFinePerNs / opt_.rateHz;
        for (std::uint64_t done = 0;; ++done) {
            if (opt_.byLines ? sink_.lines() >= opt_.lines : done >= opt_.events)
                break;
            if (opt_.faults && !settingsChanged_ && done >= changeAtEvent_)
                changeSettings();
            if (opt_.faults && faultRng_.chance(0.004))
                writeStatus();

            // Poisson arrivals; those while the board is busy are lost.
            do {
                arrival += std::max<std::uint64_t>(
                    1, static_cast<std::uint64_t>(arrivalRng_.exponential(meanGap)));
            } while (arrival / kFinePerTick < nextFreeTick);
            const std::uint64_t arrivalTick = arrival / kFinePerTick;
            const int phase = static_cast<int>(arrival % kFinePerTick);
            const std::uint32_t gateTicks = (settings_.gateNs + 39) / 40;  // k * 40 < gate

            const bool force = !wrapPlaced && gateTicks >= 4 && arrivalTick + gateTicks >= wrapTick;
            const int n = physics_.draw(phase, gateTicks, force, pulses);
            std::uint64_t firstTick = arrivalTick + Place(pulses, n, gateTicks, ev);
            if (force) {
                // Put the counter wrap between the first and the last line of this event, and not
                // on a line, so that no genuine line reads 00000000.
                const std::uint32_t lastK = ev.k[ev.n - 1];
                std::uint32_t j = 0;
                if (lastK >= 2) {
                    const std::uint32_t start = static_cast<std::uint32_t>(plan_.below(lastK - 1));
                    for (std::uint32_t t = 0; t < lastK - 1 && j == 0; ++t) {
                        const std::uint32_t cand = 1 + (start + t) % (lastK - 1);
                        if (!onLine(ev, cand))
                            j = cand;
                    }
                }
                if (j != 0 && wrapTick - j >= nextFreeTick) {
                    firstTick = wrapTick - j;
                    arrival = firstTick * kFinePerTick + static_cast<std::uint64_t>(phase);
                    wrapPlaced = true;
                } else {
                    wrapTick += kCounterSpan;  // no room here: try at the next wrap
                }
            }
            writeEvent(firstTick, ev, force && wrapPlaced);
            nextFreeTick = firstTick + gateTicks + kReadoutTicks;
        }
        sink_.flush();
        return sink_.ok();
    }

  private:
    static bool onLine(const EventLines& ev, std::uint32_t k) {
        for (int i = 0; i < ev.n; ++i) {
            if (ev.k[i] == k)
                return true;
        }
        return false;
    }

    // Run-wide choices, all from the plan stream.
    void planRun() {
        const double eventsEst = opt_.byLines ? static_cast<double>(opt_.lines) / kLinesPerEvent
                                              : static_cast<double>(opt_.events);
        const double runS = eventsEst / opt_.rateHz;

        serial_ = plan_.between(1000, 9999);
        firmwareMinor_ = plan_.between(0, 29);
        boardRev_ = static_cast<char>('A' + plan_.between(0, 3));
        uptimeS_ = plan_.between(60, 10 * 3600);
        altitudeM_ = plan_.between(5, 2400);
        settings_ = {opt_.gateNs, false, 200, {}};
        for (int& t : settings_.thresholds)
            t = 250 + 5 * plan_.between(0, 20);

        // Start date: half the runs begin shortly before midnight at a month's end, so that the
        // GPS date rolls over day, month and sometimes year within the log.
        Date start{plan_.between(2008, 2027), plan_.between(1, 12), 1};
        std::uint32_t sod = 0;
        if (plan_.chance(0.5)) {
            start.day = DaysInMonth(start.year, start.month);
            const double before = std::clamp(runS * plan_.uniform(0.1, 0.8), 1.0, 86399.0);
            sod = 86400 - static_cast<std::uint32_t>(before);
        } else {
            start.day = plan_.between(1, DaysInMonth(start.year, start.month));
            sod = static_cast<std::uint32_t>(plan_.below(86400));
        }
        startUtc_ = DaysFromDate(start) * 86400 + sod;

        // Counter offset: the 32-bit count wraps every 171.8 s; put the first wrap well inside
        // the run so that even a short log has one.
        const double wrapMaxS = static_cast<double>(kCounterSpan - 1) / kTicksPerSecond;
        const double lo = std::min(0.15 * runS, wrapMaxS);
        const double hi = std::min(0.6 * runS, wrapMaxS);
        const double firstWrapS = plan_.uniform(lo, hi);
        const std::uint64_t wrapTick = std::clamp<std::uint64_t>(
            static_cast<std::uint64_t>(firstWrapS * kTicksPerSecond), 1, kCounterSpan - 1);
        counterOffset_ = static_cast<std::uint32_t>(kCounterSpan - wrapTick);

        // Every faulty run, and half the clean ones, have that wrap inside a multi-line event.
        wrapInEvent_ = plan_.chance(0.5) || opt_.faults;
        changeAtEvent_ = static_cast<std::uint64_t>(eventsEst * plan_.uniform(0.35, 0.65));
    }

    void writeSettings() {
        char buf[80];
        sink_.line("V1");
        sink_.line("  Run Mode       :Off");
        sink_.line("  Ch(s) Enabled  : 0 1 2 3");
        sink_.line(settings_.veto ? "  Veto Enable    :On" : "  Veto Enable    :Off");
        sink_.line("  Veto Select    :Ch3");
        sink_.line("  Coincidence 1-4: 2");
        std::snprintf(buf, sizeof buf, "  PipeDly,PreTrig: %d", settings_.pipeDelay);
        sink_.line(buf);
        std::snprintf(buf, sizeof buf, "  Gate Width     : %u", settings_.gateNs);
        sink_.line(buf);
        std::snprintf(buf, sizeof buf, "  Thresholds (mV): %d %d %d %d", settings_.thresholds[0],
                      settings_.thresholds[1], settings_.thresholds[2], settings_.thresholds[3]);
        sink_.line(buf);
        sink_.line("  Pulse Width    : 10 ns");
    }

    void writeHeader() {
        char buf[80];
        sink_.line("");
        sink_.line("CD");
        sink_.line("  Counters disabled");
        sink_.line("");
        sink_.line("H1");
        std::snprintf(buf, sizeof buf, "  Serial#=%04d    Firmware 2.%02d  Board rev %c", serial_,
                      firmwareMinor_, boardRev_);
        sink_.line(buf);
        sink_.line("  Counter clock  : 25 MHz");
        std::snprintf(buf, sizeof buf, "  Up time        : %d:%02d:%02d", uptimeS_ / 3600,
                      uptimeS_ / 60 % 60, uptimeS_ % 60);
        sink_.line(buf);
        sink_.line("");
        writeSettings();
        sink_.line("");
        const Date d = DateFromDays(startUtc_ / 86400);
        const int sod = static_cast<int>(startUtc_ % 86400);
        sink_.line("DG");
        std::snprintf(buf, sizeof buf, "  Date+Time: %02d/%02d/%02d %02d:%02d:%02d", d.day, d.month,
                      d.year % 100, sod / 3600, sod / 60 % 60, sod % 60);
        sink_.line(buf);
        sink_.line("  Status:    A (valid)");
        std::snprintf(buf, sizeof buf, "  Sats used: %d", gps_->sats());
        sink_.line(buf);
        std::snprintf(buf, sizeof buf, "  Altitude:  %dm", altitudeM_);
        sink_.line(buf);
        sink_.line("");
        sink_.line("CE");
    }

    // Someone stops the counters, changes the settings and starts them again mid-run.
    void changeSettings() {
        static constexpr std::uint32_t kGates[] = {8000, 10000, 16000, 20000, 24000};
        std::uint32_t gate = settings_.gateNs;
        while (gate == settings_.gateNs)
            gate = kGates[plan_.between(0, 4)];
        settings_.gateNs = gate;
        settings_.veto = plan_.chance(0.5);
        settings_.pipeDelay = plan_.chance(0.5) ? 100 : 160;
        for (int& t : settings_.thresholds)
            t = 250 + 5 * plan_.between(0, 20);
        sink_.line("");
        sink_.line("CD");
        sink_.line("  Counters disabled");
        sink_.line("");
        writeSettings();
        sink_.line("");
        sink_.line("CE");
        settingsChanged_ = true;
    }

    void writeStatus() {
        char buf[80];
        sink_.line("ST");
        const int temp10 = faultRng_.between(150, 320);
        std::snprintf(buf, sizeof buf, "  Status: temp +%d.%dC  supply 4.%02dV  counters OK",
                      temp10 / 10, temp10 % 10, faultRng_.between(90, 99));
        sink_.line(buf);
        sink_.line("");
    }

    // The event that holds the forced counter wrap is kept free of faults, so that the wrap
    // is always there to be found.
    void writeEvent(std::uint64_t firstTick, const EventLines& ev, bool keepClean) {
        char line[kLineLen];
        for (int i = 0; i < ev.n; ++i) {
            const std::uint64_t tick = firstTick + ev.k[i];
            PutHex(line, static_cast<std::uint32_t>((counterOffset_ + tick) % kCounterSpan), 8);
            line[8] = ' ';
            for (int w = 0; w < 8; ++w) {
                PutHex(line + 9 + 3 * w, ev.w[i][w], 2);
                line[11 + 3 * w] = ' ';
            }
            std::memcpy(line + 33, gps_->tailFor(tick / kTicksPerSecond), kTailLen);
            if (opt_.faults) {
                writeWithFaults(line, keepClean);
            } else {
                sink_.line(std::string_view(line, kLineLen));
            }
        }
    }

    // Faults, each on about 1% of lines.
    void writeWithFaults(char* line, bool keepClean) {
        Rng& r = faultRng_;
        const bool zeroCount = r.chance(0.007);
        const bool invalidFix = r.chance(0.01);
        const bool timingBad = r.chance(0.01);
        const bool lower = r.chance(0.01);
        const bool garbageBefore = r.chance(0.008);
        const bool damaged = r.chance(0.01);
        const bool crOnly = r.chance(0.005);
        const std::uint64_t pick = r.next();
        if (keepClean) {
            sink_.line(std::string_view(line, kLineLen));
            return;
        }

        if (garbageBefore)
            writeGarbage();
        if (zeroCount)
            std::memset(line, '0', 8);
        if (invalidFix)
            line[60] = 'V';
        if (timingBad)
            line[65] = kHex[1 + pick % 15];
        if (lower) {
            for (int i = 0; i < 41; ++i) {
                if (line[i] >= 'A' && line[i] <= 'F')
                    line[i] = static_cast<char>(line[i] + 32);
            }
        }
        // A lone CR where LF was expected: the reader must take CR as a line end too.
        const std::string_view end =
            crOnly && sink_.eol() == "\n" ? std::string_view("\r") : std::string_view(sink_.eol());
        if (!damaged) {
            sink_.lineWithEnd(std::string_view(line, kLineLen), end);
            return;
        }
        const double kind = r.uniform();
        if (kind < 0.7) {
            // Cable pulled or power dip: the line stops short.
            sink_.lineWithEnd(
                std::string_view(line, static_cast<std::size_t>(r.between(1, kLineLen - 1))), end);
        } else if (kind < 0.85) {
            // Serial overrun: a few characters lost from the middle.
            const int at = r.between(1, kLineLen - 9);
            const int lost = r.between(1, 8);
            std::string s(line, static_cast<std::size_t>(at));
            s.append(line + at + lost, static_cast<std::size_t>(kLineLen - at - lost));
            sink_.lineWithEnd(s, end);
        } else {
            // Buffer hiccup: a stretch of the line is sent twice.
            const int cut = r.between(20, kLineLen - 1);
            const int resume = r.between(9, cut - 1);
            std::string s(line, static_cast<std::size_t>(cut));
            s.append(line + resume, static_cast<std::size_t>(kLineLen - resume));
            sink_.lineWithEnd(s, end);
        }
    }

    // Line noise. Some of it is 72 characters with blanks where a data line has them, so
    // only a reader that checks the characters themselves rejects it.
    void writeGarbage() {
        Rng& r = faultRng_;
        char buf[128];
        if (r.chance(0.4)) {
            for (int i = 0; i < kLineLen; ++i)
                buf[i] = static_cast<char>(r.between(0x21, 0x7E));
            for (int i = 8; i <= 32; i += 3)
                buf[i] = ' ';
            for (int i : {41, 52, 59, 61, 64, 66})
                buf[i] = ' ';
            buf[r.between(0, 7)] = static_cast<char>(r.between('G', 'Z'));  // never a valid count
            sink_.line(std::string_view(buf, kLineLen));
        } else {
            const int len = r.between(4, 100);
            for (int i = 0; i < len; ++i)
                buf[i] = static_cast<char>(r.between(0x20, 0x7E));
            sink_.line(std::string_view(buf, static_cast<std::size_t>(len)));
        }
    }

    const Options& opt_;
    Rng plan_;
    Rng physRng_;
    Rng gpsRng_;
    Rng faultRng_;
    Rng arrivalRng_;
    Sink sink_;
    Physics physics_;
    GpsClock* gps_ = nullptr;

    Settings settings_{};
    bool settingsChanged_ = false;
    std::uint64_t changeAtEvent_ = 0;
    std::uint64_t startUtc_ = 0;
    std::uint32_t counterOffset_ = 0;
    bool wrapInEvent_ = false;
    int serial_ = 0;
    int firmwareMinor_ = 0;
    char boardRev_ = 'A';
    int uptimeS_ = 0;
    int altitudeM_ = 0;
};

}  // namespace

bool Generate(const Options& options, std::FILE* out) {
    Generator g(options, out);
    return g.run();
}

}  // namespace velk::loggen
