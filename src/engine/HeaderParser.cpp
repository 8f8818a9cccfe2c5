#include "HeaderParser.h"

#include <string_view>

#include "Decoders.h"
#include "DetectorChecks.h"
#include "QualityChecks.h"

namespace velk {

namespace {

constexpr std::string_view kSerialKey = "Serial#=";
constexpr std::string_view kEnabledKey = "Ch(s) Enabled  :";
constexpr std::string_view kVetoKey = "Veto Enable    :";
constexpr std::string_view kCoincidenceKey = "Coincidence 1-4:";
constexpr std::string_view kPreTrigKey = "PipeDly,PreTrig:";
// Current firmware prints the pre-trigger window under this name.
constexpr std::string_view kPipeLineDelayKey = "Pipe Line Delay:";
constexpr std::string_view kGateKey = "Gate Width     :";

constexpr std::size_t kSerialWidth = 4;
constexpr std::size_t kValueWidth = 10;

// The text right after the first occurrence of the key, or nothing when the key
// does not occur.
struct KeyText {
    bool found = false;
    std::string_view text;
};

KeyText FindKey(std::string_view line, std::string_view key, std::size_t width) {
    const std::size_t pos = line.find(key);
    if (pos == std::string_view::npos)
        return {};
    const std::size_t start = pos + key.size();
    return {true, line.substr(start, width)};
}

std::int32_t WindowValue(std::string_view text) {
    return SaturateInt16(Nearest(LeadingValue(text)));
}

// Current firmware pads the value with the help columns that follow it.
std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Two hexadecimal digits (either case) right after `key`, searched from `from`.
// Returns the position after them, or npos when the key is absent or the digits
// are not both hexadecimal.
std::size_t ReadRegister(std::string_view line, std::string_view key, std::size_t from,
                         int& value) {
    const std::size_t pos = line.find(key, from);
    if (pos == std::string_view::npos || line.size() < pos + key.size() + 2)
        return std::string_view::npos;
    const int high = detail::kHexValueTable[static_cast<unsigned char>(line[pos + key.size()])];
    const int low = detail::kHexValueTable[static_cast<unsigned char>(line[pos + key.size() + 1])];
    if ((high | low) < 0)
        return std::string_view::npos;
    value = high * 16 + low;
    return pos + key.size() + 2;
}

// The board's reply to DC, "DC C0=3F C1=71 C2=0A C3=00", holds the gate width in
// 10 ns ticks: C2 its low byte, C3 its high byte. False for any other line.
bool ReadRegisterGate(std::string_view line, std::int32_t& gate) {
    const std::size_t start = line.find_first_not_of(" >");
    if (start == std::string_view::npos || line.substr(start, 3) != "DC ")
        return false;
    int low = 0;
    int high = 0;
    const std::size_t afterLow = ReadRegister(line, "C2=", start, low);
    if (afterLow == std::string_view::npos ||
        ReadRegister(line, "C3=", afterLow, high) == std::string_view::npos)
        return false;
    gate = SaturateInt16((std::int64_t{high} * 256 + low) * 10);
    return true;
}

void SetGate(DaqSetup& setup, std::int32_t gate) {
    setup.GateWindow = gate;
    setup.PostTrigWindow = setup.GateWindow - setup.PreTrigWindow;
    setup.GateFromLog = true;
}

}  // namespace

void ParseHeaderLine(AnalysisState& state) {
    state.Counters.HeaderLines += 1;
    const std::string_view line = state.CurrentLine;
    const SetupKeys before = SetupKeysOf(state.Setup);
    if (IsSplicedDataLine(line)) [[unlikely]]
        state.Quality.SplicedLine.add(state.RecordsRead);
    const KeyText serial = FindKey(line, kSerialKey, kSerialWidth);
    const KeyText enabled = FindKey(line, kEnabledKey, kValueWidth);
    const KeyText veto = FindKey(line, kVetoKey, kValueWidth);
    const KeyText coincidence = FindKey(line, kCoincidenceKey, kValueWidth);
    KeyText preTrig = FindKey(line, kPreTrigKey, kValueWidth);
    if (!preTrig.found)
        preTrig = FindKey(line, kPipeLineDelayKey, kValueWidth);
    const KeyText gate = FindKey(line, kGateKey, kValueWidth);

    DaqSetup& setup = state.Setup;
    if (serial.found)
        setup.SerialNumber = std::string(serial.text);
    if (enabled.found) {
        for (int k = 0; k < 4; ++k) {
            setup.ChEnabled[k] =
                enabled.text.find(static_cast<char>('0' + k)) != std::string_view::npos;
        }
    }
    if (veto.found)
        setup.VetoEnabled = TrimBlanks(veto.text) == "On";
    if (coincidence.found)
        setup.CoincidenceLevel = WindowValue(coincidence.text);
    if (preTrig.found) {
        setup.PreTrigWindow = WindowValue(preTrig.text);
        // The gate the user chose for a log that sets none follows the pre-trigger
        // window as a gate line would have.
        if (!setup.GateFromLog && state.Corrections.DefaultGateNs != 0)
            setup.PostTrigWindow = setup.GateWindow - setup.PreTrigWindow;
    }
    if (gate.found)
        SetGate(setup, WindowValue(gate.text));
    std::int32_t registerGate = 0;
    if (ReadRegisterGate(line, registerGate))
        SetGate(setup, registerGate);
    WatchSetupLine(state, before, line);
}

}  // namespace velk
