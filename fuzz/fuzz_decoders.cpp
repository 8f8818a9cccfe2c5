// Feeds arbitrary text to the header parser, the decoders, the line classifier and
// a few steps of the stepper, checking what each promises for any text.
//
// The first eight bytes set the scene (see Scene); the rest is the line.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "engine/AnalysisState.h"
#include "engine/Decoders.h"
#include "engine/HeaderParser.h"
#include "engine/RecordReader.h"
#include "engine/RecordStepper.h"

namespace {

constexpr std::int64_t kCounterWrap = std::int64_t{1} << 32;

// What the stepper may find in the state when a line comes: the clock of the event
// in hand (a 32-bit count, plus one wrap), the gate window (16 bits) and whether an
// event has opened yet; and a bit number and a line clock offset for the decoders.
struct Scene {
    int bit;
    bool awaitingFirstEvent;
    std::int64_t eventClock;
    std::int64_t lineClockOffset;  // within the range of two clocks' difference
    std::int32_t gateWindow;

    explicit Scene(const std::uint8_t* p) {
        bit = p[0] & 3;
        awaitingFirstEvent = (p[0] & 4) != 0;
        const std::int64_t low = std::int64_t{p[1]} | std::int64_t{p[2]} << 8 |
                                 std::int64_t{p[3]} << 16 | std::int64_t{p[4]} << 24;
        eventClock = low + ((p[5] & 1) ? kCounterWrap : 0);
        lineClockOffset = (p[5] & 2) ? -eventClock : eventClock;
        gateWindow = static_cast<std::int16_t>(p[6] | p[7] << 8);
    }
};

int UpperHexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

bool AllHex(std::string_view text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

void Numbers(std::string_view text, const Scene& scene) {
    const double leading = velk::LeadingValue(text);
    VELK_FUZZ_CHECK(!std::isnan(leading));
    (void)velk::Nearest(leading);
    (void)velk::Floor(leading);
    VELK_FUZZ_CHECK(velk::HexLiteralValue(text) >= 0);

    // A count is 32 bits, whatever the text; eight plain digits read as themselves.
    const std::int64_t count = velk::HexCount(text.substr(0, 8));
    VELK_FUZZ_CHECK(count >= 0 && count < kCounterWrap);
    if (text.size() >= 8 && AllHex(text.substr(0, 8))) {
        std::uint64_t expected = 0;
        std::from_chars(text.data(), text.data() + 8, expected, 16);
        VELK_FUZZ_CHECK(count == static_cast<std::int64_t>(expected));
    }
    (void)velk::HexCount(text);

    if (!text.empty()) {
        const bool bit = velk::HexDigitBit(text.substr(0, 1), scene.bit);
        VELK_FUZZ_CHECK(bit == (((UpperHexDigit(text[0]) >> scene.bit) & 1) != 0));
    }
    (void)velk::HexDigitBit(text, scene.bit);

    // The first edge of a line is within one clock tick of the line's clock.
    const std::int32_t first = velk::TmcTime(text, 0);
    VELK_FUZZ_CHECK(first >= 0 && first < 32);
    VELK_FUZZ_CHECK(velk::TmcTime(text, scene.lineClockOffset) ==
                    velk::SaturateInt32(scene.lineClockOffset * 32 + first));

    const double seconds =
        velk::DateTimeToSeconds(velk::Columns(text, 1, 6), velk::Columns(text, 7, 10));
    VELK_FUZZ_CHECK(std::isfinite(seconds));
    (void)velk::DateTimeToSeconds(text, text);
}

void Header(const std::string& line) {
    velk::AnalysisState state;
    velk::ResetAnalysis(state);
    state.CurrentLine = line;
    velk::ParseHeaderLine(state);
    const velk::DaqSetup& setup = state.Setup;
    VELK_FUZZ_CHECK(state.Counters.HeaderLines == 1);
    for (std::int32_t window : {setup.CoincidenceLevel, setup.PreTrigWindow, setup.GateWindow})
        VELK_FUZZ_CHECK(window >= -32768 && window <= 32767);
    if (line.find("Gate Width     :") != std::string::npos)
        VELK_FUZZ_CHECK(setup.PostTrigWindow == setup.GateWindow - setup.PreTrigWindow);
}

void Classify(const std::string& line) {
    velk::AnalysisState state;
    velk::ResetAnalysis(state);
    state.CurrentLine = line;
    velk::ClassifyLine(state);
    VELK_FUZZ_CHECK(state.Counters.DataLines == (state.IsDataLine ? 1 : 0));
    if (state.IsDataLine) {
        VELK_FUZZ_CHECK(velk::HasDataLayout(line));
        VELK_FUZZ_CHECK(state.LineClock >= 0 && state.LineClock < kCounterWrap);
    }
}

void Steps(const std::string& text, const Scene& scene) {
    velk::AnalysisState state;
    // Kept from input to input: a new reader would clear a buffer of a megabyte each time.
    static velk::RecordReader reader;
    reader.openBytes(text);
    state.Input = &reader;
    velk::BeginPass(state);
    state.AwaitingFirstEvent = scene.awaitingFirstEvent;
    state.CurrentEvent.EventClock = scene.eventClock;
    state.Setup.GateWindow = scene.gateWindow;
    for (int step = 0; step < 4 && !state.EndOfInput; ++step) {
        velk::StepRecord(state);
        CheckRunningSubtractions(state);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8)
        return 0;
    const Scene scene(data);
    const std::string text(reinterpret_cast<const char*>(data) + 8, size - 8);
    Numbers(text, scene);
    Header(text);
    Classify(text);
    Steps(text, scene);
    return 0;
}
