#include "LogGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "BoardReplies.h"
#include "CrossingTimes.h"
#include "LogRandom.h"

namespace velk::loggen {
namespace {

// Time is kept in TMC counts since the start of the run; 32 of them make one tick of the
// board's counter (25 MHz, so 1.25 ns each, unless another clock is asked for).
constexpr std::uint64_t kFinePerTick = 32;
constexpr std::uint64_t kCounterSpan = std::uint64_t{1} << 32;
constexpr int kLineLen = 72;
constexpr int kTailLen = kLineLen - 33;      // columns 34..72: 1PPS count and GPS fields
constexpr int kDateFromEnd = kLineLen - 53;  // the date (columns 54..59) counted from the end
constexpr std::size_t kMaxPrefix = 4;        // characters glued before a data line
constexpr double kLinesPerEvent = 2.2;       // for estimating a run's length from --lines

constexpr char kHex[] = "0123456789ABCDEF";

void PutHex(char* p, std::uint32_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = kHex[v & 15];
        v >>= 4;
    }
}

std::uint64_t ReadHex8(const char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = p[i];
        v = v * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return v;
}

void PutDec(char* p, std::uint32_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
}

// ---------------------------------------------------------------------------------------
// Output through one large buffer: the tool is used to make multi-million-line logs. The
// buffer is written out only between events, so the lines of the event written last can
// still be changed.

class Sink {
  public:
    Sink(std::FILE* out, std::string eol) : out_(out), eol_(std::move(eol)) {
        buf_.reserve(kFlushAt + 4096);
    }

    void line(std::string_view s) { lineWithEnd(s, eol_); }

    void lineWithEnd(std::string_view s, std::string_view end) {
        lastStart_ = buf_.size();
        lastLength_ = s.size();
        buf_.append(s);
        buf_.append(end);
        ++lines_;
        readLines_ += LineEnds(end);
    }

    void flushIfFull() {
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

    // Where the last line's text starts in the buffer, and its length without the line end.
    std::size_t lastStart() const { return lastStart_; }
    std::size_t lastLength() const { return lastLength_; }

    // Replaces `from` by `to` at `offset` of the buffer, if `from` is what is there.
    void patch(std::size_t offset, std::string_view from, std::string_view to) {
        if (offset + from.size() <= buf_.size() && buf_.compare(offset, from.size(), from) == 0)
            buf_.replace(offset, to.size(), to);
    }

    std::uint64_t lines() const { return lines_; }
    // Lines as a reader counts them, to whom CR, LF and CR LF each end a line.
    std::uint64_t readLines() const { return readLines_; }
    const std::string& eol() const { return eol_; }
    bool ok() const { return ok_; }

  private:
    static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
    std::FILE* out_;
    std::string eol_;
    std::string buf_;
    std::size_t lastStart_ = 0;
    std::size_t lastLength_ = 0;
    std::uint64_t lines_ = 0;
    std::uint64_t readLines_ = 0;
    bool ok_ = true;

    static std::uint64_t LineEnds(std::string_view end) {
        std::uint64_t n = 0;
        for (std::size_t i = 0; i < end.size(); ++i) {
            if (end[i] == '\n' || i + 1 == end.size() || end[i + 1] != '\n')
                ++n;
        }
        return n;
    }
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
    GpsClock(Rng& rng, std::uint64_t startUtc, std::uint32_t counterOffset,
             std::uint64_t ticksPerSecond, bool ppsGlitches)
        : rng_(rng),
          startUtc_(startUtc),
          offset_(counterOffset),
          ticksPerSecond_(ticksPerSecond),
          ppsGlitches_(ppsGlitches) {
        sats_ = rng_.between(6, 10);
        baseDelay_ = rng_.between(60, 140);
        delay_ = baseDelay_ + rng_.between(-2, 2);
        build();
    }

    // Tail for a line at run tick `tick`; ticks only move forward.
    const char* tailFor(std::uint64_t tick) {
        const std::uint64_t second = tick / ticksPerSecond_;
        if (second != second_) {
            while (second_ < second) {
                ++second_;
                step();
            }
            build();
        }
        if (tick < lockTick_)
            return beforeLockTail(tick);
        if (ppsGlitches_ && !neverLocked_ && inGlitchWindow(tick))
            return glitchTail();
        return tail_.data();
    }

    // The tail of a line written just after the pulse that follows `tick`, before the
    // receiver's time string for that pulse came: the new pulse's 1PPS count beside the
    // time string of the second of `tick`. Call tailFor(tick) first.
    const char* aheadTailFor(std::uint64_t tick) {
        const std::uint64_t second = tick / ticksPerSecond_;
        buildInto(ahead_.data(), second + 1, second);
        return ahead_.data();
    }

    // No fix until second `lockSecond`: till then the receiver keeps its own seconds,
    // which begin `jumpTicks` before the true ones, with its 1PPS pulse and time string;
    // at the lock both jump onto the true seconds.
    void setLateLock(std::uint64_t lockSecond, std::uint64_t jumpTicks) {
        lockTick_ = lockSecond * ticksPerSecond_;
        jumpTicks_ = jumpTicks;
        setUnlocked(0, lockSecond);
    }

    int sats() const { return sats_; }
    // Without a fix the receiver reports the few satellites it is still tracking.
    int satsWithoutFix() const { return sats_ / 4; }

    // A receiver that never had a fix sends no time string, and the 1PPS count stays where
    // the board's start-up left it.
    void setNeverLocked() {
        neverLocked_ = true;
        build();
    }

    // Seconds [from, to) have no fix: status "V" and date 000000.
    void setUnlocked(std::uint64_t from, std::uint64_t to) {
        unlockedFrom_ = from;
        unlockedTo_ = to;
        glitchSecond_ = kNever;
        build();
    }

    // The 1PPS update of `second` is missed, so its lines keep the 1PPS count of the second
    // before. Only a second not yet reached can be marked, one at a time.
    bool markMissed(std::uint64_t second) {
        if (second <= second_ || (missed_ != kNever && missed_ > second_))
            return false;
        missed_ = second;
        return true;
    }

  private:
    void step() {
        if (rng_.chance(0.02))
            sats_ = std::clamp(sats_ + (rng_.chance(0.5) ? 1 : -1), 5, 12);
        delay_ = baseDelay_ + rng_.between(-2, 2);
    }

    // A missed 1PPS leaves the count of the second before, while the time string moves on.
    void build() {
        if (neverLocked_) {
            buildNeverLocked(tail_.data());
            return;
        }
        const std::uint64_t ppsSecond = second_ == missed_ ? second_ - 1 : second_;
        buildInto(tail_.data(), ppsSecond, second_);
    }

    static void buildNeverLocked(char* p) {
        static constexpr std::string_view kTail = "00000002 000000.000 000000 V 00 8 +0000";
        static_assert(kTail.size() == kTailLen);
        std::memcpy(p, kTail.data(), kTailLen);
    }

    // The receiver's time string reaches the board `delay_` ms after the 1PPS pulse; a line
    // printed in between pairs the new 1PPS count with the previous second's string.
    bool inGlitchWindow(std::uint64_t tick) const {
        const std::uint64_t windowTicks =
            static_cast<std::uint64_t>(std::max(delay_, 0)) * ticksPerSecond_ / 1000;
        return second_ > 0 && second_ != missed_ && tick % ticksPerSecond_ < windowTicks;
    }

    const char* glitchTail() {
        if (glitchSecond_ != second_) {
            buildInto(glitch_.data(), second_, second_ - 1);
            glitchSecond_ = second_;
        }
        return glitch_.data();
    }

    bool unlocked(std::uint64_t second) const {
        return second >= unlockedFrom_ && second < unlockedTo_;
    }

    // A line before the lock: status V, date 000000, the receiver's own second.
    const char* beforeLockTail(std::uint64_t tick) {
        const std::uint64_t second = (tick + jumpTicks_) / ticksPerSecond_;
        buildInto(beforeLock_.data(), second, std::min(second, lockTick_ / ticksPerSecond_ - 1),
                  kCounterSpan - jumpTicks_);
        return beforeLock_.data();
    }

    void buildInto(char* p, std::uint64_t ppsSecond, std::uint64_t timeSecond,
                   std::uint64_t ppsShift = 0) {
        std::memset(p, ' ', kTailLen);
        const std::uint64_t pps = (offset_ + ppsSecond * ticksPerSecond_ + ppsShift) % kCounterSpan;
        PutHex(p, static_cast<std::uint32_t>(pps), 8);
        const std::uint64_t utc = startUtc_ + timeSecond;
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
        const bool noFix = unlocked(timeSecond);
        if (noFix) {
            std::memset(p + 20, '0', 6);
        } else {
            PutDec(p + 20, static_cast<std::uint32_t>(date_.day), 2);
            PutDec(p + 22, static_cast<std::uint32_t>(date_.month), 2);
            PutDec(p + 24, static_cast<std::uint32_t>(date_.year % 100), 2);
        }
        p[27] = noFix ? 'V' : 'A';
        PutDec(p + 29, static_cast<std::uint32_t>(noFix ? satsWithoutFix() : sats_), 2);
        p[32] = '0';
        p[34] = delay_ < 0 ? '-' : '+';
        PutDec(p + 35, static_cast<std::uint32_t>(delay_ < 0 ? -delay_ : delay_), 4);
    }

    static constexpr std::uint64_t kNever = ~std::uint64_t{0};

    Rng& rng_;
    std::uint64_t startUtc_;
    std::uint64_t offset_;
    std::uint64_t ticksPerSecond_;
    bool ppsGlitches_;
    bool neverLocked_ = false;
    std::uint64_t second_ = 0;
    std::uint64_t day_ = kNever;
    Date date_{};
    int sats_ = 8;
    int baseDelay_ = 100;
    int delay_ = 100;
    std::uint64_t unlockedFrom_ = 0;
    std::uint64_t unlockedTo_ = 0;
    std::uint64_t missed_ = kNever;
    std::uint64_t glitchSecond_ = kNever;
    std::array<char, kTailLen> tail_{};
    std::array<char, kTailLen> glitch_{};
    std::array<char, kTailLen> ahead_{};
    std::array<char, kTailLen> beforeLock_{};
    std::uint64_t lockTick_ = 0;
    std::uint64_t jumpTicks_ = 0;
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
    // `widthScale` turns durations drawn in TMC counts of the 25 MHz clock into counts of the
    // board's own clock; 1 keeps the draws as they always were.
    Physics(Rng& rng, double decayFraction, double lifetimeNs, double finePerNs, double widthScale)
        : rng_(rng),
          decayFraction_(decayFraction),
          lifetimeFine_(lifetimeNs * finePerNs),
          widthScale_(widthScale) {}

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

        // The muon crosses the stack within a few ns, top channel first, unless the log is
        // asked for known crossing times.
        if (crossing_ != nullptr)
            crossing_->draw();
        std::int64_t firstRise = INT64_MAX;
        std::int64_t stopRise = 0;
        for (int c = 0; c < 4; ++c) {
            if (!fired[c])
                continue;
            const std::int64_t drawn = scaled(c + rng_.between(0, 6));
            const std::int64_t rise = phase + (crossing_ != nullptr ? crossing_->delay(c) : drawn);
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
                    p.fall + scaled(4 + static_cast<std::int64_t>(rng_.exponential(80.0)));
                out[n++] = {p.ch, rise,
                            rng_.chance(0.1) ? -1 : rise + scaled(4 + rng_.between(0, 26))};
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
            out[n++] = {stop, rise, rise + scaled(4 + rng_.between(0, 32))};
            if (rng_.chance(0.4)) {
                const int other = stop == 3 || rng_.chance(0.5) ? stop - 1 : stop + 1;
                const std::int64_t r2 = rise + scaled(rng_.between(0, 4));
                out[n++] = {other, r2, r2 + scaled(4 + rng_.between(0, 32))};
            }
        }
        return n;
    }

    // Widths `factor` times as long as drawn, as after a rise of the high voltage; 1 keeps
    // them as drawn.
    void setWidthFactor(double factor) { widthFactor_ = factor; }

    // Times the muons' crossings by `crossing` instead of the default draw; null for that.
    void setCrossingTimes(CrossingTimes* crossing) { crossing_ = crossing; }

  private:
    // Time over threshold, 5..60 ns, mostly 12..40 ns.
    std::int64_t tot() {
        const std::int64_t counts =
            scaled(rng_.chance(0.8) ? 10 + rng_.between(0, 22) : 4 + rng_.between(0, 44));
        if (widthFactor_ == 1.0)
            return counts;
        return static_cast<std::int64_t>(static_cast<double>(counts) * widthFactor_ + 0.5);
    }

    std::int64_t scaled(std::int64_t counts) const {
        if (widthScale_ == 1.0)
            return counts;
        return static_cast<std::int64_t>(static_cast<double>(counts) * widthScale_ + 0.5);
    }

    static bool inGate(std::int64_t rise, std::int64_t base, std::uint32_t gateTicks) {
        const std::int64_t k = (rise - base) / static_cast<std::int64_t>(kFinePerTick);
        return k >= 2 && k < static_cast<std::int64_t>(gateTicks);
    }

    Rng& rng_;
    double decayFraction_;
    double lifetimeFine_;
    double widthScale_;
    double widthFactor_ = 1.0;
    CrossingTimes* crossing_ = nullptr;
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

// Event numbers at which something is to happen, in order.
class Schedule {
  public:
    void add(std::uint64_t event, std::string_view text = {}) {
        items_.push_back({event, std::string(text)});
    }
    void sort() {
        std::stable_sort(items_.begin(), items_.end(),
                         [](const Item& a, const Item& b) { return a.event < b.event; });
    }
    bool due(std::uint64_t event) const {
        return next_ < items_.size() && items_[next_].event <= event;
    }
    std::string_view text() const { return items_[next_].text; }
    void pop() { ++next_; }

  private:
    struct Item {
        std::uint64_t event;
        std::string text;
    };
    std::vector<Item> items_;
    std::size_t next_ = 0;
};

std::uint32_t BoardClockHz(const Options& opt) {
    return (opt.quirks & kQuirkOldBoard) != 0 ? kOldBoardClockHz : opt.clockHz;
}

// The physics draws its widths in TMC counts of the 25 MHz clock; an older board's counts
// are shorter, so they are stretched to keep the widths true.
double WidthScale(const Options& opt) {
    if ((opt.quirks & kQuirkOldBoard) == 0)
        return 1.0;
    return static_cast<double>(BoardClockHz(opt)) / kDefaultClockHz;
}

class Generator {
  public:
    Generator(const Options& opt, std::FILE* out)
        : opt_(opt),
          ticksPerSecond_(BoardClockHz(opt)),
          finePerNs_(static_cast<double>(BoardClockHz(opt)) * kFinePerTick / 1e9),
          plan_(opt.seed, 1),
          physRng_(opt.seed, 2),
          gpsRng_(opt.seed, 3),
          faultRng_(opt.seed, 4),
          arrivalRng_(opt.seed, 5),
          quirkRng_(opt.seed, 6),
          sink_(out, opt.eol),
          physics_(physRng_, opt.decayFraction, opt.lifetimeNs, finePerNs_, WidthScale(opt)),
          crossing_(opt, finePerNs_) {
        if (opt.timedCrossings())
            physics_.setCrossingTimes(&crossing_);
    }

    bool run() {
        planRun();
        planQuirks();
        planWeather();
        GpsClock gps(gpsRng_, startUtc_, counterOffset_, ticksPerSecond_, quirk(kQuirkPpsGlitch));
        gps_ = &gps;
        if (quirk(kQuirkGpsNeverLocked))
            gps.setNeverLocked();
        else if (quirk(kQuirkGpsNoFix))
            gps.setUnlocked(0, ~std::uint64_t{0});
        else if (quirk(kQuirkLateLock))
            gps.setLateLock(lockSecond_, jumpTicks_);
        writeHeader();

        Pulse pulses[kMaxPulses];
        EventLines ev;
        std::uint64_t arrival = 0;  // TMC counts since the start
        std::uint64_t nextFreeTick = 0;
        std::uint64_t wrapTick = kCounterSpan - counterOffset_;
        bool wrapPlaced = !wrapInEvent_;
        const double meanGap = 1e9 * finePerNs_ / opt_.rateHz;
        constexpr double kRateStep = 13.0;
        constexpr double kRateStepWidths = 3.0;
        // Gate in whole counter ticks (k ticks cover the gate when k * tick >= gate), and the
        // 1 us the board stays busy after the gate closes.
        const std::uint64_t readoutTicks = ticksPerSecond_ / 1'000'000;
        for (std::uint64_t done = 0;; ++done) {
            if (opt_.byLines ? sink_.lines() >= opt_.lines : done >= opt_.events)
                break;
            if (opt_.faults && !settingsChanged_ && done >= changeAtEvent_)
                changeSettings();
            if (opt_.faults && faultRng_.chance(0.004))
                writeStatus();

            // Poisson arrivals; those while the board is busy are lost.
            double gap = inRateStep(done) ? meanGap / kRateStep : meanGap;
            if (done < lowRateEvents_)
                gap = 1e9 * finePerNs_ / kLowRateHz;
            if (quirk(kQuirkRateStep))
                physics_.setWidthFactor(inRateStep(done) ? kRateStepWidths : 1.0);
            if (weather_) {
                arrival = nextWeatherArrival(arrival, gap, nextFreeTick);
            } else {
                do {
                    arrival += std::max<std::uint64_t>(
                        1, static_cast<std::uint64_t>(arrivalRng_.exponential(gap)));
                } while (arrival / kFinePerTick < nextFreeTick);
            }
            const std::uint64_t arrivalTick = arrival / kFinePerTick;
            const int phase = static_cast<int>(arrival % kFinePerTick);
            const std::uint32_t gateTicks = static_cast<std::uint32_t>(
                (settings_.gateNs * ticksPerSecond_ + 999'999'999) / 1'000'000'000);

            const bool force = !wrapPlaced && gateTicks >= 4 && arrivalTick + gateTicks >= wrapTick;
            int n = physics_.draw(phase, gateTicks, force, pulses);
            if (quirk(kQuirkAfterPulses))
                n = addAfterPulses(pulses, n);
            if (quirk(kQuirkDeadChannel))
                n = silenceDeadChannel(pulses, n);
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
            const bool keepClean = force && wrapPlaced;
            if (opt_.statusMinutes != 0)
                writeStatusRecordsUntil(firstTick);
            std::string_view prefix;
            if (opt_.quirks != 0)
                prefix = quirksBeforeEvent(done, firstTick, keepClean);
            sink_.flushIfFull();
            writeEvent(firstTick, ev, keepClean, prefix, ppsAheadOf(done, firstTick, keepClean));
            writeTruth(firstTick * kFinePerTick +
                       static_cast<std::uint64_t>(pulses[0].rise) % kFinePerTick);
            nextFreeTick = firstTick + gateTicks + readoutTicks;
            eventsSinceStatus_ += 1;
        }
        sink_.flush();
        return sink_.ok() && truthOk_;
    }

  private:
    bool quirk(unsigned q) const { return (opt_.quirks & q) != 0; }

    // The weather is drawn only when a log asks for it, so that every other log keeps
    // its bytes.
    void planWeather() {
        if (opt_.statusMinutes == 0 && opt_.weather.pressureCoefficient == 0)
            return;
        weather_.emplace(opt_.weather, opt_.seed, startUtc_);
        const std::uint64_t period = std::uint64_t{opt_.statusMinutes} * 60;
        if (period != 0)
            nextStatusUtc_ = (startUtc_ / period + 1) * period;
        lastStatusUtc_ = startUtc_;
    }

    double runSeconds(std::uint64_t fine) const {
        return static_cast<double>(fine) / (kFinePerTick * static_cast<double>(ticksPerSecond_));
    }

    // Candidates come at the highest rate the pressure can give, and each is kept with
    // the rate of its moment over that rate; those while the board is busy are lost.
    std::uint64_t nextWeatherArrival(std::uint64_t arrival, double gap,
                                     std::uint64_t nextFreeTick) {
        const bool thin = opt_.weather.pressureCoefficient != 0;
        const double candidateGap = thin ? gap / weather_->maxRateFactor() : gap;
        for (;;) {
            arrival += std::max<std::uint64_t>(
                1, static_cast<std::uint64_t>(arrivalRng_.exponential(candidateGap)));
            if (arrival / kFinePerTick < nextFreeTick)
                continue;
            if (!thin || weather_->keepArrival(runSeconds(arrival)))
                return arrival;
        }
    }

    // The status and scaler lines of every status time up to the event at `firstTick`.
    void writeStatusRecordsUntil(std::uint64_t firstTick) {
        const std::uint64_t eventUtc = startUtc_ + firstTick / ticksPerSecond_;
        while (nextStatusUtc_ <= eventUtc) {
            if (statusRecords_ == 0 && quirk(kQuirkRunningScalers))
                chooseScalerMode(false);
            writeStatusRecord(nextStatusUtc_);
            statusRecords_ += 1;
            afterStatusRecord(nextStatusUtc_);
            lastStatusUtc_ = nextStatusUtc_;
            nextStatusUtc_ += std::uint64_t{opt_.statusMinutes} * 60;
        }
    }

    // What the user typed between the first status records: the switch to running
    // scalers after the second, a calibration of the barometer after the third, and
    // a look at the help after the fourth.
    void afterStatusRecord(std::uint64_t utc) {
        if (statusRecords_ == kRunningFromRecord && quirk(kQuirkRunningScalers))
            chooseScalerMode(true);
        if (statusRecords_ == kCalibrationAtRecord && quirk(kQuirkBaroCalibration))
            writeBarometerCalibration(utc);
        if (statusRecords_ == kHelpAtRecord && quirk(kQuirkHelpText))
            writeHelpText();
    }

    // "ST 3 5" resets the scalers at each status record; "ST 2 5" lets them run on.
    void chooseScalerMode(bool running) {
        echo(running ? "ST 2 5" : "ST 3 5");
        sink_.line(running ? "ST Enabled, with scalar data."
                           : "ST Enabled, scalar data plus reset counters");
        runningScalers_ = running;
    }

    // A teacher tries calibration counts until the barometer reads what they expect,
    // each echoed and answered with the pressure it would then read: the true one.
    void writeBarometerCalibration(std::uint64_t utc) {
        const double mbar = weather_->pressureMbar(static_cast<double>(utc - startUtc_));
        char line[96];
        for (int count : {1420, 1320, 1220}) {
            echo("BA " + std::to_string(count));
            std::snprintf(line, sizeof line, " Adjust this count %d to calibrate sensor in mBar.",
                          count);
            sink_.line(line);
            std::snprintf(line, sizeof line, " mBar now reads  = %.1f  (use cmd 'SA' when done)",
                          mbar);
            sink_.line(line);
        }
    }

    void writeHelpText() {
        echo("HE");
        static constexpr std::string_view kRows[] = {
            "BA     - Display Barometer, or set its calibration count ('BA 1420').",
            "DS     - Display Scalar, channel(S0-S3), trigger(S4), time(S5).",
            "ST     - Status line every N minutes, 'ST 3 5' resets the scalers, 'ST 2 5' not.",
            "TH     - Display Temperature and Humidity.",
        };
        for (std::string_view row : kRows)
            sink_.line(row);
        chooseScalerMode(runningScalers_);
    }

    // "ST 1011 +224 +041 3353 174642 170620 A 03 868D772C 112 6165 00F2EE00 000A713F" and
    // "DS 000018A1 0000167D 00001C32 00001AEA 00000038", as current firmware writes them.
    void writeStatusRecord(std::uint64_t utc) {
        const double t = static_cast<double>(utc - startUtc_);
        const int pressure = static_cast<int>(std::lround(weather_->pressureMbar(t)));
        const int temperature10 = static_cast<int>(std::lround(weather_->temperatureC(t) * 10));
        const Date date = DateFromDays(utc / 86400);
        const std::uint32_t sod = static_cast<std::uint32_t>(utc % 86400);
        const std::uint64_t pps =
            (counterOffset_ + (utc - startUtc_) * ticksPerSecond_) % kCounterSpan;
        char line[128];
        std::snprintf(line, sizeof line,
                      "ST %04d %+04d +041 %04d %02u%02u%02u %02d%02d%02d A %02d %08X 112 6165 "
                      "00F2EE00 000A713F",
                      pressure, temperature10, 3350 + static_cast<int>(utc / 60 % 7), sod / 3600,
                      sod / 60 % 60, sod % 60, date.day, date.month, date.year % 100, gps_->sats(),
                      static_cast<unsigned>(pps));
        // A receiver that never locked knows neither time nor date.
        if (quirk(kQuirkGpsNeverLocked))
            std::snprintf(line, sizeof line,
                          "ST %04d %+04d +041 %04d 000000 000000 V 00 %08X 112 6165 00F2EE00 "
                          "000A713F",
                          pressure, temperature10, 3350 + static_cast<int>(utc / 60 % 7),
                          static_cast<unsigned>(pps));
        sink_.line(line);
        const double seconds = static_cast<double>(utc - lastStatusUtc_);
        for (std::size_t c = 0; c < 4; ++c)
            scalers_[c] += PoissonCount(singlesRng_, opt_.singlesHz[c] * seconds);
        scalers_[4] += eventsSinceStatus_;
        std::snprintf(line, sizeof line, "DS %08X %08X %08X %08X %08X",
                      static_cast<unsigned>(scalers_[0] & 0xFFFFFFFFu),
                      static_cast<unsigned>(scalers_[1] & 0xFFFFFFFFu),
                      static_cast<unsigned>(scalers_[2] & 0xFFFFFFFFu),
                      static_cast<unsigned>(scalers_[3] & 0xFFFFFFFFu),
                      static_cast<unsigned>(scalers_[4] & 0xFFFFFFFFu));
        sink_.line(line);
        eventsSinceStatus_ = 0;
        // Running scalers add up from the last reset; the others start afresh.
        if (!runningScalers_)
            scalers_ = {};
    }

    bool inRateStep(std::uint64_t done) const {
        return quirk(kQuirkRateStep) && done >= rateStepFrom_ && done < rateStepTo_;
    }

    // Two PMTs that after-pulse, as on a real board: in about a third of the events where
    // either fires, it rises again 35..200 ns after its first edge, once the discriminator
    // has fallen.
    int addAfterPulses(Pulse* pulses, int n) {
        const int drawn = n;
        for (int i = 0; i < drawn; ++i) {
            if (pulses[i].ch == afterPulsing_[0] || pulses[i].ch == afterPulsing_[1])
                n = addAfterPulse(pulses, n, pulses[i]);
        }
        return n;
    }

    int addAfterPulse(Pulse* pulses, int n, const Pulse p) {
        Rng& r = quirkRng_;
        if (!r.chance(1.0 / 3.0))
            return n;
        const auto fine = [&](double ns) { return static_cast<std::int64_t>(ns * finePerNs_); };
        const std::int64_t earliest = std::max(fine(35.0) + 1, p.fall - p.rise + 2);
        const std::int64_t latest = fine(200.0) - 1;
        if (p.fall < 0 || n >= kMaxPulses || earliest > latest)
            return n;
        const std::int64_t rise =
            p.rise + earliest +
            static_cast<std::int64_t>(r.below(static_cast<std::uint64_t>(latest - earliest + 1)));
        pulses[n] = {p.ch, rise, rise + fine(5.0) + r.between(0, 8)};
        return n + 1;
    }

    // An enabled channel that never triggers: its pulses are lost, unless that leaves the
    // event with none.
    int silenceDeadChannel(Pulse* pulses, int n) const {
        Pulse kept[kMaxPulses];
        int m = 0;
        for (int i = 0; i < n; ++i) {
            if (pulses[i].ch != deadChannel_)
                kept[m++] = pulses[i];
        }
        if (m == 0)
            return n;
        std::copy(kept, kept + m, pulses);
        return m;
    }

    void writeTruth(std::uint64_t fine) {
        if (opt_.truth == nullptr)
            return;
        if (firstEventFine_ == kNoTime)
            firstEventFine_ = fine;
        const double ns = static_cast<double>(fine - firstEventFine_) / finePerNs_;
        if (std::fprintf(opt_.truth, "%llu %.3f\n", static_cast<unsigned long long>(eventLine_),
                         ns) < 0)
            truthOk_ = false;
    }

    static bool onLine(const EventLines& ev, std::uint32_t k) {
        for (int i = 0; i < ev.n; ++i) {
            if (ev.k[i] == k)
                return true;
        }
        return false;
    }

    double estimatedEvents() const {
        return opt_.byLines ? static_cast<double>(opt_.lines) / kLinesPerEvent
                            : static_cast<double>(opt_.events);
    }

    // Run-wide choices, all from the plan stream.
    void planRun() {
        const double eventsEst = estimatedEvents();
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
        const double ticksPerSecond = static_cast<double>(ticksPerSecond_);
        const double wrapMaxS = static_cast<double>(kCounterSpan - 1) / ticksPerSecond;
        const double lo = std::min(0.15 * runS, wrapMaxS);
        const double hi = std::min(0.6 * runS, wrapMaxS);
        const double firstWrapS = plan_.uniform(lo, hi);
        const std::uint64_t wrapTick = std::clamp<std::uint64_t>(
            static_cast<std::uint64_t>(firstWrapS * ticksPerSecond), 1, kCounterSpan - 1);
        counterOffset_ = static_cast<std::uint32_t>(kCounterSpan - wrapTick);

        // Every faulty run, and half the clean ones, have that wrap inside a multi-line event.
        wrapInEvent_ = plan_.chance(0.5) || opt_.faults;
        changeAtEvent_ = static_cast<std::uint64_t>(eventsEst * plan_.uniform(0.35, 0.65));
    }

    // When the quirks happen, all from their own stream so that the events stay those of a
    // log without quirks.
    void planQuirks() {
        Rng& r = quirkRng_;
        const double eventsEst = estimatedEvents();
        const double runS = eventsEst / opt_.rateHz;
        auto eventAt = [&](double lo, double hi) {
            return static_cast<std::uint64_t>(eventsEst * r.uniform(lo, hi));
        };
        if (quirk(kQuirkFirmware))
            settings_.veto = true;  // so that the reply shows the veto row's "On"
        if (quirk(kQuirkDateRollover)) {
            // Midnight at a month's end in the first half of the run, before the stretch
            // without a fix, so that each shows on its own.
            Date d = DateFromDays(startUtc_ / 86400);
            d.day = DaysInMonth(d.year, d.month);
            const double before = std::clamp(runS * r.uniform(0.1, 0.45), 1.0, 86399.0);
            startUtc_ = DaysFromDate(d) * 86400 + 86400 - static_cast<std::uint32_t>(before);
        }
        if (quirk(kQuirkSplice)) {
            // A prompt and a typed key early enough to be in every log, more in long ones.
            static constexpr std::string_view kPrefixes[] = {"S", "V", ">", ">>"};
            spliceAt_.add(eventAt(0.1, 0.45), ">");
            spliceAt_.add(eventAt(0.1, 0.45), kPrefixes[r.between(0, 1)]);
            const std::uint64_t more = static_cast<std::uint64_t>(eventsEst / 2000);
            for (std::uint64_t i = 0; i < more; ++i)
                spliceAt_.add(eventAt(0.05, 0.95), kPrefixes[r.between(0, 3)]);
            spliceAt_.sort();
        }
        if (quirk(kQuirkGpsUnlocked)) {
            unlockAt_.add(eventAt(0.55, 0.7));
            unlockSeconds_ = std::max<std::uint64_t>(2, static_cast<std::uint64_t>(0.05 * runS));
        }
        if (quirk(kQuirkMissedPps)) {
            missedAt_.add(eventAt(0.3, 0.5));
            const std::uint64_t more = static_cast<std::uint64_t>(eventsEst / 10000);
            for (std::uint64_t i = 0; i < more; ++i)
                missedAt_.add(eventAt(0.05, 0.95));
            missedAt_.sort();
        }
        if (quirk(kQuirkDeadChannel))
            deadChannel_ = r.between(0, 3);
        if (quirk(kQuirkRateStep)) {
            // 13 times the rate for about a third of the run's time holds most of its events.
            rateStepFrom_ = eventAt(0.05, 0.1);
            rateStepTo_ = rateStepFrom_ +
                          std::max<std::uint64_t>(10, static_cast<std::uint64_t>(0.85 * eventsEst));
        }
        if (quirk(kQuirkCoincidenceWrite))
            coincidenceAt_.add(eventAt(0.35, 0.65), "WC 0 2F");
        if (quirk(kQuirkAfterPulses)) {
            afterPulsing_[0] = r.between(0, 3);
            afterPulsing_[1] = (afterPulsing_[0] + r.between(1, 3)) % 4;
        }
        if (quirk(kQuirkPpsAhead)) {
            ppsAheadFrom_ = eventAt(0.2, 0.5);
            ppsAheadLeft_ = 3;
        }
        if (quirk(kQuirkLateLock)) {
            // The lock comes after about a third of the run; the receiver's own seconds
            // were a fraction of a second off the true ones.
            lockSecond_ = std::max<std::uint64_t>(
                2, static_cast<std::uint64_t>(runS * r.uniform(0.25, 0.45)));
            jumpTicks_ = static_cast<std::uint64_t>(static_cast<double>(ticksPerSecond_) *
                                                    r.uniform(0.05, 0.45));
        }
        if (quirk(kQuirkLowRateStart))
            lowRateEvents_ =
                std::max<std::uint64_t>(20, static_cast<std::uint64_t>(0.07 * eventsEst));
    }

    // Whether the event at `firstTick` is one whose trigger came in the last moment of its
    // second and whose lines were written after the next pulse: a few of them, some events
    // apart, all with a fix.
    bool ppsAheadOf(std::uint64_t done, std::uint64_t firstTick, bool keepClean) {
        constexpr double kLastMoment = 0.15;
        if (ppsAheadLeft_ == 0 || done < ppsAheadFrom_ || keepClean)
            return false;
        const std::uint64_t into = firstTick % ticksPerSecond_;
        const std::uint64_t second = firstTick / ticksPerSecond_;
        const bool lastMoment =
            static_cast<double>(into) >= (1.0 - kLastMoment) * static_cast<double>(ticksPerSecond_);
        if (!lastMoment || second < lockSecond_)
            return false;
        ppsAheadLeft_ -= 1;
        ppsAheadFrom_ = done + 20;
        return true;
    }

    // Starts the quirks due at event `done` and returns what is glued before its first line.
    std::string_view quirksBeforeEvent(std::uint64_t done, std::uint64_t firstTick,
                                       bool keepClean) {
        const std::uint64_t second = firstTick / ticksPerSecond_;
        while (unlockAt_.due(done)) {
            gps_->setUnlocked(second + 1, second + 1 + unlockSeconds_);
            unlockAt_.pop();
        }
        while (missedAt_.due(done)) {
            ++missedPending_;
            missedAt_.pop();
        }
        if (missedPending_ > 0 && gps_->markMissed(second))
            --missedPending_;
        if (quirk(kQuirkDateRollover))
            turnDateEarly(firstTick);
        while (coincidenceAt_.due(done)) {
            echo(coincidenceAt_.text());
            coincidenceAt_.pop();
        }
        if (keepClean || !spliceAt_.due(done))
            return {};
        const std::string_view prefix = spliceAt_.text();
        spliceAt_.pop();
        return prefix;
    }

    // The first event of a new day: the event before it gets the new date already.
    void turnDateEarly(std::uint64_t firstTick) {
        const std::uint64_t day = (startUtc_ + firstTick / ticksPerSecond_) / 86400;
        if (lastEventDay_ != kNoDay && day > lastEventDay_) {
            const std::string from = DateText(lastEventDay_);
            const std::string to = DateText(day);
            for (std::size_t at : lastEventDates_)
                sink_.patch(at, from, to);
        }
        lastEventDay_ = day;
    }

    static std::string DateText(std::uint64_t day) {
        const Date d = DateFromDays(day);
        char buf[8];
        PutDec(buf, static_cast<std::uint32_t>(d.day), 2);
        PutDec(buf + 2, static_cast<std::uint32_t>(d.month), 2);
        PutDec(buf + 4, static_cast<std::uint32_t>(d.year % 100), 2);
        return std::string(buf, 6);
    }

    // A command as the board echoes it, behind its prompt where `prompted`.
    void echo(std::string_view command, bool prompted = false) {
        std::string text = prompted || quirk(kQuirkSplice) ? ">" : "";
        text += command;
        if (quirk(kQuirkEchoCrCrLf))
            sink_.lineWithEnd(text, "\r\r\n");
        else
            sink_.line(text);
    }

    bool showsGateRow() const {
        return !opt_.noGateLine && !quirk(kQuirkDcReply) && !quirk(kQuirkOldBoard);
    }

    // An older board is told its gate by writing two registers, in 10 ns units, the low
    // byte in register 2 and the high byte in register 3, as "WC 02 96"; it echoes each
    // command and replies with the register written, "@0002=0096".
    void writeGateRegisters() {
        const std::uint32_t units = (settings_.gateNs + 5) / 10;  // to the nearest, as DC
        const std::uint32_t bytes[2] = {units & 0xFFu, (units >> 8) & 0xFFu};
        char buf[32];
        // A board whose converter's registers are written too echoes each write behind
        // its prompt, and replies to both kinds alike.
        const bool converters = quirk(kQuirkTdcWrites);
        for (unsigned reg = 0; reg < 2; ++reg) {
            std::snprintf(buf, sizeof buf, "WC 0%u %02X", reg + 2, bytes[reg]);
            echo(buf, converters);
            std::snprintf(buf, sizeof buf, "@000%u=00%02X", reg + 2, bytes[reg]);
            sink_.line(buf);
        }
        if (converters) {
            echo("WT 02 32", true);
            sink_.line("@0002=0032");
        }
    }

    void writeSettings() {
        echo("V1");
        if (quirk(kQuirkFirmware)) {
            board::Settings s;
            s.gateNs = settings_.gateNs;
            s.pipeDelayNs = static_cast<std::uint32_t>(settings_.pipeDelay);
            s.vetoOn = settings_.veto;
            for (int c = 0; c < 4; ++c)
                s.thresholdsMv[static_cast<std::size_t>(c)] = settings_.thresholds[c];
            for (const std::string& row : board::V1Reply(s, false, showsGateRow()))
                sink_.line(row);
            return;
        }
        char buf[80];
        sink_.line("  Run Mode       :Off");
        sink_.line("  Ch(s) Enabled  : 0 1 2 3");
        sink_.line(settings_.veto ? "  Veto Enable    :On" : "  Veto Enable    :Off");
        sink_.line("  Veto Select    :Ch3");
        sink_.line("  Coincidence 1-4: 2");
        std::snprintf(buf, sizeof buf, "  PipeDly,PreTrig: %d", settings_.pipeDelay);
        sink_.line(buf);
        if (showsGateRow()) {
            std::snprintf(buf, sizeof buf, "  Gate Width     : %u", settings_.gateNs);
            sink_.line(buf);
        }
        std::snprintf(buf, sizeof buf, "  Thresholds (mV): %d %d %d %d", settings_.thresholds[0],
                      settings_.thresholds[1], settings_.thresholds[2], settings_.thresholds[3]);
        sink_.line(buf);
        sink_.line("  Pulse Width    : 10 ns");
    }

    void writeDcReply() {
        echo("DC");
        sink_.line(board::DcReply(settings_.gateNs));
    }

    // Counter clock as H1 prints it: whole MHz, or to two decimals.
    std::string clockText() const {
        char buf[32];
        if (ticksPerSecond_ % 1'000'000 == 0) {
            std::snprintf(buf, sizeof buf, "%u MHz",
                          static_cast<unsigned>(ticksPerSecond_ / 1'000'000));
        } else {
            std::snprintf(buf, sizeof buf, "%.2f MHz", static_cast<double>(ticksPerSecond_) / 1e6);
        }
        return buf;
    }

    void writeHeader() {
        char buf[80];
        sink_.line("");
        echo("CD");
        sink_.line("  Counters disabled");
        sink_.line("");
        echo("H1");
        std::snprintf(buf, sizeof buf, "  Serial#=%04d    Firmware 2.%02d  Board rev %c", serial_,
                      firmwareMinor_, boardRev_);
        sink_.line(buf);
        sink_.line("  Counter clock  : " + clockText());
        std::snprintf(buf, sizeof buf, "  Up time        : %d:%02d:%02d", uptimeS_ / 3600,
                      uptimeS_ / 60 % 60, uptimeS_ % 60);
        sink_.line(buf);
        sink_.line("");
        writeSettings();
        if (quirk(kQuirkDcReply))
            writeDcReply();
        if (quirk(kQuirkOldBoard))
            writeGateRegisters();
        sink_.line("");
        echo("DG");
        for (const std::string& row : board::DgReply(headerGpsReport(), altitudeM_, dgClockHz()))
            sink_.line(row);
        sink_.line("");
        echo("CE");
    }

    board::GpsReport headerGpsReport() const {
        board::GpsReport r;
        r.valid = !quirk(kQuirkGpsNeverLocked) && !quirk(kQuirkGpsNoFix) && !quirk(kQuirkLateLock);
        r.sats = r.valid ? gps_->sats() : gps_->satsWithoutFix();
        r.secondOfDay = static_cast<int>(startUtc_ % 86400);
        if (r.valid) {
            const Date d = DateFromDays(startUtc_ / 86400);
            r.day = d.day;
            r.month = d.month;
            r.year = d.year % 100;
        }
        return r;
    }

    // Current firmware, and a board with another clock, print the measured clock in DG.
    std::uint32_t dgClockHz() const {
        const std::uint32_t hz = BoardClockHz(opt_);
        return quirk(kQuirkFirmware) || hz != kDefaultClockHz ? hz : 0;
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
        echo("CD");
        sink_.line("  Counters disabled");
        sink_.line("");
        writeSettings();
        if (quirk(kQuirkDcReply)) {
            // The gate set by writing the two registers, then read back.
            const std::string dc = board::DcReply(gate);
            echo("WC 02 " + dc.substr(dc.find("C2=") + 3, 2));
            echo("WC 03 " + dc.substr(dc.find("C3=") + 3, 2));
            writeDcReply();
        }
        if (quirk(kQuirkOldBoard))
            writeGateRegisters();
        sink_.line("");
        echo("CE");
        settingsChanged_ = true;
    }

    void writeStatus() {
        echo("ST");
        const int temp10 = faultRng_.between(150, 320);
        const int supply = 400 + faultRng_.between(90, 99);
        sink_.line(board::StLine(temp10, supply));
        sink_.line("");
    }

    // The event that holds the forced counter wrap is kept free of faults, so that the wrap
    // is always there to be found.
    void writeEvent(std::uint64_t firstTick, const EventLines& ev, bool keepClean,
                    std::string_view prefix, bool ppsAhead) {
        char buf[kMaxPrefix + kLineLen];
        char* line = buf + kMaxPrefix;
        lastEventDates_.clear();
        // The first event of a low-rate start is left from before the counter jumped.
        const std::uint64_t jump = quirk(kQuirkLowRateStart) && eventLine_ == 0 ? kStartJump : 0;
        for (int i = 0; i < ev.n; ++i) {
            const std::uint64_t tick = firstTick + ev.k[i];
            PutHex(line, static_cast<std::uint32_t>((counterOffset_ + tick + jump) % kCounterSpan),
                   8);
            line[8] = ' ';
            for (int w = 0; w < 8; ++w) {
                PutHex(line + 9 + 3 * w, ev.w[i][w], 2);
                line[11 + 3 * w] = ' ';
            }
            std::memcpy(line + 33, gps_->tailFor(tick), kTailLen);
            if (ppsAhead)
                std::memcpy(line + 33, gps_->aheadTailFor(firstTick), kTailLen);
            if (jump != 0)
                PutHex(line + 33,
                       static_cast<std::uint32_t>((ReadHex8(line + 33) + jump) % kCounterSpan), 8);
            // Keys and prompts land before the first line of the event.
            std::string_view glued = i == 0 ? prefix : std::string_view();
            if (quirk(kQuirkOldBoard)) {
                // The older firmware flags every line that more of its event follows.
                if (i + 1 < ev.n)
                    line[65] = '2';
                if (glued.empty() && !keepClean && quirkRng_.chance(0.02))
                    glued = quirkRng_.chance(0.7) ? ">" : ">>";
            }
            if (!glued.empty())
                std::memcpy(line - glued.size(), glued.data(), glued.size());
            if (opt_.faults) {
                writeWithFaults(line, keepClean, glued.size());
            } else {
                sink_.line(std::string_view(line - glued.size(), kLineLen + glued.size()));
            }
            if (i == 0)
                eventLine_ = sink_.readLines();
            noteDateField();
        }
    }

    // Remembers where the date of the line just written stands, for turnDateEarly.
    void noteDateField() {
        if (quirk(kQuirkDateRollover) && sink_.lastLength() >= kDateFromEnd)
            lastEventDates_.push_back(sink_.lastStart() + sink_.lastLength() - kDateFromEnd);
    }

    // Faults, each on about 1% of lines. A line with `glued` characters before it is written
    // without faults, after the same draws.
    void writeWithFaults(char* line, bool keepClean, std::size_t glued) {
        Rng& r = faultRng_;
        const bool zeroCount = r.chance(0.007);
        const bool invalidFix = r.chance(0.01);
        const bool timingBad = r.chance(0.01);
        const bool lower = r.chance(0.01);
        const bool garbageBefore = r.chance(0.008);
        const bool damaged = r.chance(0.01);
        const bool crOnly = r.chance(0.005);
        const std::uint64_t pick = r.next();
        if (keepClean || glued > 0) {
            sink_.line(std::string_view(line - glued, kLineLen + glued));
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

    static constexpr std::uint64_t kNoDay = ~std::uint64_t{0};
    static constexpr std::uint64_t kNoTime = ~std::uint64_t{0};

    const Options& opt_;
    std::uint64_t ticksPerSecond_;
    double finePerNs_;
    Rng plan_;
    Rng physRng_;
    Rng gpsRng_;
    Rng faultRng_;
    Rng arrivalRng_;
    Rng quirkRng_;
    Rng singlesRng_{opt_.seed, 23};
    std::optional<BoardWeather> weather_;
    std::uint64_t nextStatusUtc_ = 0;
    std::uint64_t lastStatusUtc_ = 0;
    std::uint64_t eventsSinceStatus_ = 0;
    // The scaler counts since their last reset: channels 1 to 4, then the events.
    std::array<std::uint64_t, 5> scalers_{};
    bool runningScalers_ = false;
    std::uint64_t statusRecords_ = 0;
    static constexpr std::uint64_t kRunningFromRecord = 2;
    static constexpr std::uint64_t kCalibrationAtRecord = 3;
    static constexpr std::uint64_t kHelpAtRecord = 4;
    Sink sink_;
    Physics physics_;
    CrossingTimes crossing_;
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

    Schedule spliceAt_;
    Schedule unlockAt_;
    std::uint64_t unlockSeconds_ = 0;
    Schedule missedAt_;
    int missedPending_ = 0;
    std::uint64_t lastEventDay_ = kNoDay;
    std::vector<std::size_t> lastEventDates_;  // buffer offsets of its lines' dates
    int deadChannel_ = -1;
    int afterPulsing_[2] = {-1, -1};
    std::uint64_t rateStepFrom_ = 0;
    std::uint64_t rateStepTo_ = 0;
    Schedule coincidenceAt_;

    std::uint64_t ppsAheadFrom_ = 0;
    int ppsAheadLeft_ = 0;
    std::uint64_t lockSecond_ = 0;
    std::uint64_t jumpTicks_ = 0;
    std::uint64_t lowRateEvents_ = 0;
    // About 7 events a minute, as a real capture's start.
    static constexpr double kLowRateHz = 7.0 / 60.0;
    // What the counter of a real capture's first line is off the others by.
    static constexpr std::uint64_t kStartJump = kCounterSpan - 2'416'886'572;

    std::uint64_t eventLine_ = 0;  // line number of the first line of the event written last
    std::uint64_t firstEventFine_ = kNoTime;
    bool truthOk_ = true;
};

struct QuirkName {
    unsigned bit;
    std::string_view name;
};

// In the order of the bits.
constexpr QuirkName kQuirkNames[] = {
    {kQuirkFirmware, "firmware"},
    {kQuirkDcReply, "dc-reply"},
    {kQuirkEchoCrCrLf, "echo-crcrlf"},
    {kQuirkSplice, "splice"},
    {kQuirkGpsUnlocked, "gps-unlocked"},
    {kQuirkPpsGlitch, "pps-glitch"},
    {kQuirkDateRollover, "date-rollover"},
    {kQuirkMissedPps, "missed-pps"},
    {kQuirkGpsNeverLocked, "gps-never-locked"},
    {kQuirkOldBoard, "old-board"},
    {kQuirkDeadChannel, "dead-channel"},
    {kQuirkRateStep, "rate-step"},
    {kQuirkAfterPulses, "after-pulses"},
    {kQuirkCoincidenceWrite, "coincidence-write"},
    {kQuirkGpsNoFix, "gps-no-fix"},
    {kQuirkRunningScalers, "running-scalers"},
    {kQuirkBaroCalibration, "baro-calibration"},
    {kQuirkHelpText, "help-text"},
    {kQuirkTdcWrites, "tdc-writes"},
    {kQuirkPpsAhead, "pps-ahead"},
    {kQuirkLateLock, "late-lock"},
    {kQuirkLowRateStart, "low-rate-start"},
    {kQuirkUtf16, "utf16"},
};

}  // namespace

std::optional<unsigned> ParseQuirks(std::string_view list, std::string* unknown) {
    unsigned quirks = 0;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        unsigned bit = 0;
        for (const QuirkName& quirk : kQuirkNames) {
            if (name == quirk.name)
                bit = quirk.bit;
        }
        if (name == "all")
            bit = kAllQuirks;
        if (bit == 0) {
            if (unknown != nullptr)
                *unknown = std::string(name);
            return std::nullopt;
        }
        quirks |= bit;
        if (comma == std::string_view::npos)
            return quirks;
        list.remove_prefix(comma + 1);
    }
}

std::string QuirkNames() {
    std::string names;
    for (const QuirkName& quirk : kQuirkNames) {
        if (!names.empty())
            names += ", ";
        names += quirk.name;
    }
    return names;
}

namespace {

// The bytes of `in`, from its start, written to `out` as UTF-16 little-endian
// after a byte order mark; the log is ASCII, so each byte is one code unit.
bool CopyAsUtf16(std::FILE* in, std::FILE* out) {
    std::rewind(in);
    if (std::fwrite("\xFF\xFE", 1, 2, out) != 2)
        return false;
    char narrow[4096];
    char wide[2 * sizeof narrow];
    for (std::size_t n; (n = std::fread(narrow, 1, sizeof narrow, in)) > 0;) {
        for (std::size_t i = 0; i < n; ++i) {
            wide[2 * i] = narrow[i];
            wide[2 * i + 1] = '\0';
        }
        if (std::fwrite(wide, 1, 2 * n, out) != 2 * n)
            return false;
    }
    return !std::ferror(in);
}

}  // namespace

bool Generate(const Options& options, std::FILE* out) {
    if ((options.quirks & kQuirkUtf16) == 0) {
        Generator g(options, out);
        return g.run();
    }
    std::unique_ptr<std::FILE, decltype(&std::fclose)> plain(std::tmpfile(), &std::fclose);
    if (!plain)
        return false;
    Generator g(options, plain.get());
    return g.run() && CopyAsUtf16(plain.get(), out);
}

}  // namespace velk::loggen
