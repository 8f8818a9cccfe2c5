#pragma once

// The batch fuzzer's input, shared with the tests that replay its findings: eight
// bytes of lifetime limits (two 32-bit numbers, least significant byte first), one
// byte that chooses the corrections, then the log.
//
// The corrections byte: bit 0 accepts unlocked GPS, bit 1 fixes times, bit 2 reads
// the log as the older board's; bits 3-4 choose the clock (the default, "auto",
// 41,666,661 Hz or 33,333,333 Hz); bits 5-7 a gate for logs that set none (none,
// 40, 640, 1500, 5000, 10000, 12000 or 30000 ns).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/QualityCounters.h"

namespace velk::test {

struct FuzzPassInput {
    std::int32_t minLifetime = 0;
    std::int32_t maxLifetime = 0;
    CorrectionOptions corrections;
    std::string_view log;
};

constexpr std::size_t kFuzzPassPrefix = 9;

inline std::int32_t FuzzInt32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(v);
}

inline CorrectionOptions FuzzCorrections(unsigned char flags) {
    static constexpr std::array<std::int64_t, 4> kClocks{0, kClockHzAuto, 41'666'661, 33'333'333};
    static constexpr std::array<std::int32_t, 8> kGates{0,    40,    640,   1500,
                                                        5000, 10000, 12000, 30000};
    CorrectionOptions corrections;
    corrections.AcceptUnlockedGps = (flags & 1u) != 0;
    corrections.FixTime = (flags & 2u) != 0;
    corrections.OldBoard = (flags & 4u) != 0;
    corrections.ClockHz = kClocks[(flags >> 3) & 3u];
    corrections.DefaultGateNs = kGates[(flags >> 5) & 7u];
    return corrections;
}

// Nothing for an input too short to hold the limits and the corrections byte.
inline std::optional<FuzzPassInput> ReadFuzzPassInput(std::string_view bytes) {
    if (bytes.size() < kFuzzPassPrefix)
        return std::nullopt;
    FuzzPassInput input;
    input.minLifetime = FuzzInt32(bytes, 0);
    input.maxLifetime = FuzzInt32(bytes, 4);
    input.corrections = FuzzCorrections(static_cast<unsigned char>(bytes[8]));
    input.log = bytes.substr(kFuzzPassPrefix);
    return input;
}

}  // namespace velk::test
