#pragma once

// Conversions from the board's counts to ns at the clock a pass times its events by.
// A clock of 0 stands for the 25 MHz of the current boards, worked in the whole
// numbers that the outputs have always been computed with, so that their bytes
// stay the same.

#include <cstdint>

#include "QualityCounters.h"

namespace velk {

// The clock the user chose: a log of the older series is timed by the clock it tells
// unless one is given.
inline std::int64_t ChosenClockHz(const CorrectionOptions& options) {
    return options.ClockHz == 0 && options.OldBoard ? kClockHzAuto : options.ClockHz;
}

// The clock a pass uses for a choice of the user: 0 for 25 MHz (also when it is
// asked for by its number) and for "auto" until the log tells it.
inline std::int64_t PassClockHz(std::int64_t chosenHz) {
    return chosenHz > 0 && chosenHz != kNominalClockHz ? chosenHz : 0;
}

// The clock in Hz of a pass's clock as PassClockHz gives it.
inline std::int64_t TimingClockHz(std::int64_t passClockHz) {
    return passClockHz > 0 ? passClockHz : kNominalClockHz;
}

// ns of `ticks` FPGA counts (40 ns each at 25 MHz), rounded down.
inline std::int64_t TicksToNs(std::int64_t ticks, std::int64_t clockHz) {
    if (clockHz == 0)
        return ticks * 40;
    const std::int64_t ns = ticks * 1'000'000'000;
    return ns / clockHz - (ns % clockHz < 0 ? 1 : 0);
}

// ns of `counts` TMC counts (32 per FPGA count, 1.25 ns at 25 MHz), rounded down.
inline std::int64_t TmcCountsToNs(std::int64_t counts, std::int64_t clockHz) {
    if (clockHz == 0)
        return (counts * 5) >> 2;  // a right shift of a negative number rounds down too
    const std::int64_t ns = counts * 1'000'000'000;
    const std::int64_t perCount = 32 * clockHz;
    return ns / perCount - (ns % perCount < 0 ? 1 : 0);
}

// The length of one TMC count in ns.
inline double TmcCountNs(std::int64_t clockHz) {
    return clockHz == 0 ? 1.25 : 1e9 / (32.0 * static_cast<double>(clockHz));
}

// The length of one FPGA count in ns, in the single precision of the gate test.
inline float TickNsSingle(std::int64_t clockHz) {
    return clockHz == 0 ? 40.0f : static_cast<float>(1e9 / static_cast<double>(clockHz));
}

}  // namespace velk
