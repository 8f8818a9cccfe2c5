#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "BatchRun.h"

namespace velk {

// The options a user types in, in every front end.
enum class BatchOption { DefaultGate, MinLifetime, MaxLifetime, Bins, FitFrom, ClockHz };

// The engine keeps the gate window in 16 bits.
inline constexpr std::int32_t kMaxDefaultGateNs = 32767;
// More bins than the fine histogram has are its own bins; the bound only keeps a
// mistyped number from asking for a vast table.
inline constexpr std::int32_t kMaxBins = 100000;
// The board clocks that a log can be timed by: any board's, with room to spare.
inline constexpr std::int64_t kMinClockHz = 1'000'000;
inline constexpr std::int64_t kMaxClockHz = 1'000'000'000;

// What one front end calls each option in its refusals: "--min", "\"Minimum\"".
struct OptionWords {
    std::string defaultGate;
    std::string minLifetime;
    std::string maxLifetime;
    std::string bins;
    std::string fitFrom;
    std::string clockHz;

    const std::string& of(BatchOption option) const;
};

// Names for a refusal that no front end words: a run begun with values set directly.
const OptionWords& PlainOptionWords();

// Why a value is refused, worded the same in every front end but for the names.
struct OptionRefusal {
    BatchOption option;  // whose box takes the focus
    std::string clause;  // "--gate needs a whole number of ns from 1 to 32767, not \"0\""

    // The clause as a sentence: a capital first and a full stop.
    std::string sentence() const;
};

// Each reads one typed value into `into` and returns nothing, or leaves `into` as it
// was and returns why the text is refused.
//
// The gate window for a log that sets none: empty for none (0), else 1 to 32767 ns.
std::optional<OptionRefusal> ReadDefaultGate(std::string_view text, const OptionWords& words,
                                             std::int32_t& into);
// A lifetime limit (MinLifetime or MaxLifetime): any number of ns that fits 32 bits.
std::optional<OptionRefusal> ReadLifetimeLimit(BatchOption limit, std::string_view text,
                                               const OptionWords& words, std::int32_t& into);
// The bins of the lifetime histogram: 1 to 100000.
std::optional<OptionRefusal> ReadBins(std::string_view text, const OptionWords& words,
                                      std::size_t& into);
// Where the lifetime fit starts: empty for the start the fit chooses, else ns.
std::optional<OptionRefusal> ReadFitFrom(std::string_view text, const OptionWords& words,
                                         std::optional<double>& into);

// The board's clock: empty for the 25 MHz of current boards (0), "auto" for the clock
// the log tells (kClockHzAuto), else 1000000 to 1000000000 Hz.
std::optional<OptionRefusal> ReadClockHz(std::string_view text, const OptionWords& words,
                                         std::int64_t& into);

// The options of a run taken together: the gate none (0) or in its range, the clock
// 25 MHz (0), auto or in its range, and the
// lower lifetime limit not above the upper one, which bound the plots and the fit as
// well as the lifetimes file. The first refusal, or nothing.
std::optional<OptionRefusal> CheckBatchOptions(const BatchOptions& options,
                                               const OptionWords& words);

}  // namespace velk
