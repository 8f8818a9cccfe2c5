#pragma once

// Small board logs written line by line for tests, with the faults of real boards
// put in where a test asks for them. Every line's record number is kept, so that a
// test can say where a fault lies without reading the log back.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/AnalysisState.h"

namespace velk::test {

// One event of a BoardLog: `ms` milliseconds into second `second` of the run.
struct BoardEvent {
    std::int64_t second = 0;
    int ms = 0;
    char gps = 'A';
    char timing = '0';
    int timeLag = 0;           // seconds the time string lags behind its 1PPS count
    int dateShift = 0;         // days the date is off (1: rolled over before the time)
    bool missedPps = false;    // the 1PPS count of the second before was never updated
    std::string prefix = "";   // characters typed in front of the first line
    bool continuation = true;  // a second line, one clock tick later
    int shownMs = -1;          // milliseconds of the time string, when not `ms`
    std::string date = "";     // the date as printed, when not the run's date
    // Ticks by which this event alone has its counter and 1PPS count off the run's,
    // as a line left from before the board's counter jumped.
    std::int64_t counterJump = 0;
    // The next 1PPS pulse came between the trigger and the writing of its lines, which
    // then hold that pulse's count beside the time string of the trigger's second.
    bool ppsAhead = false;
};

class BoardLog {
  public:
    // The run starts at `startSecondOfDay` on `startDay` (a day number from
    // 1 January 2000); each second the 1PPS count steps by `clockHz`.
    explicit BoardLog(std::int64_t startDay = 8109, std::int64_t startSecondOfDay = 12 * 3600,
                      std::int64_t clockHz = 25'000'000)
        : startDay_(startDay), startSecondOfDay_(startSecondOfDay), clockHz_(clockHz) {}

    // Appends a line; returns its record number.
    std::int64_t line(const std::string& text) {
        text_ += text + "\r\n";
        return ++lines_;
    }

    // Appends an event's lines; returns the record number of its first line.
    std::int64_t event(const BoardEvent& e) {
        const std::int64_t ppsSecond = e.missedPps ? e.second - 1 : e.second;
        const std::int64_t pps = (kPpsBase + ppsSecond * clockHz_ + e.counterJump) & kMask;
        const std::int64_t sinceSecond = (e.second - ppsSecond) * clockHz_ + e.ms * clockHz_ / 1000;
        const std::int64_t clock = (pps + sinceSecond) & kMask;
        const std::int64_t written = e.ppsAhead ? (pps + clockHz_) & kMask : pps;
        const std::int64_t shown = e.second - e.timeLag;
        const std::string time = TimeText(shown, e.shownMs < 0 ? e.ms : e.shownMs);
        const std::string date = e.date.empty() ? DateText(shown, e.dateShift) : e.date;
        const std::int64_t first = line(e.prefix + Line(clock, "A1 00 21 00 00 00 00 00", written,
                                                        time, date, e.gps, e.timing));
        if (e.continuation)
            line(Line((clock + 1) & kMask, "00 25 00 26 00 00 00 00", written, time, date, e.gps,
                      e.timing));
        eventSeconds_.push_back(e.second);
        return first;
    }

    // Events at `ms` into each of the seconds from `from` up to but not including `to`.
    std::int64_t events(std::int64_t from, std::int64_t to, int ms = 300) {
        std::int64_t first = 0;
        for (std::int64_t s = from; s < to; ++s) {
            const std::int64_t at = event({.second = s, .ms = ms});
            first = first == 0 ? at : first;
        }
        return first;
    }

    const std::string& text() const { return text_; }
    std::int64_t lines() const { return lines_; }
    // The true second of each event, in the order written.
    const std::vector<std::int64_t>& eventSeconds() const { return eventSeconds_; }

  private:
    static constexpr std::int64_t kMask = 0xFFFFFFFF;
    static constexpr std::int64_t kPpsBase = 0x7F000000;

    static std::string Hex8(std::int64_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(value));
        return text;
    }

    static std::string Line(std::int64_t clock, const std::string& edges, std::int64_t pps,
                            const std::string& time, const std::string& date, char gps,
                            char timing) {
        return Hex8(clock) + " " + edges + " " + Hex8(pps) + " " + time + " " + date + " " + gps +
               " 08 " + timing + " +0051";
    }

    std::string TimeText(std::int64_t second, int ms) const {
        const std::int64_t ofDay = ((startSecondOfDay_ + second) % 86400 + 86400) % 86400;
        char text[16];
        std::snprintf(text, sizeof text, "%02d%02d%02d.%03d", static_cast<int>(ofDay / 3600),
                      static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60), ms);
        return text;
    }

    std::string DateText(std::int64_t second, int dateShift) const {
        const std::int64_t elapsed = startSecondOfDay_ + second;
        const std::int64_t days = elapsed >= 0 ? elapsed / 86400 : (elapsed - 86399) / 86400;
        return DayText(startDay_ + days + dateShift);
    }

    // "DDMMYY" of a day number from 1 January 2000, counted out month by month.
    static std::string DayText(std::int64_t day) {
        static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int year = 2000;
        auto yearDays = [](int y) {
            return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0) ? 366 : 365;
        };
        while (day >= yearDays(year))
            day -= yearDays(year++);
        int month = 0;
        for (;; ++month) {
            const int length = kMonthDays[month] + (month == 1 && yearDays(year) == 366 ? 1 : 0);
            if (day < length)
                break;
            day -= length;
        }
        char text[16];
        std::snprintf(text, sizeof text, "%02d%02d%02d", static_cast<int>(day + 1), month + 1,
                      year % 100);
        return text;
    }

    std::string text_;
    std::int64_t lines_ = 0;
    std::vector<std::int64_t> eventSeconds_;
    std::int64_t startDay_;
    std::int64_t startSecondOfDay_;
    std::int64_t clockHz_;
};

}  // namespace velk::test
