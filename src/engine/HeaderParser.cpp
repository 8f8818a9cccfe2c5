#include "HeaderParser.h"

#include <string_view>

#include "Decoders.h"

namespace velk {

namespace {

constexpr std::string_view kSerialKey = "Serial#=";
constexpr std::string_view kEnabledKey = "Ch(s) Enabled  :";
constexpr std::string_view kVetoKey = "Veto Enable    :";
constexpr std::string_view kCoincidenceKey = "Coincidence 1-4:";
constexpr std::string_view kPreTrigKey = "PipeDly,PreTrig:";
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

}  // namespace

void ParseHeaderLine(AnalysisState& state) {
    state.Counters.HeaderLines += 1;
    const std::string_view line = state.CurrentLine;
    const KeyText serial = FindKey(line, kSerialKey, kSerialWidth);
    const KeyText enabled = FindKey(line, kEnabledKey, kValueWidth);
    const KeyText veto = FindKey(line, kVetoKey, kValueWidth);
    const KeyText coincidence = FindKey(line, kCoincidenceKey, kValueWidth);
    const KeyText preTrig = FindKey(line, kPreTrigKey, kValueWidth);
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
        setup.VetoEnabled = veto.text == "On";
    if (coincidence.found)
        setup.CoincidenceLevel = WindowValue(coincidence.text);
    if (preTrig.found)
        setup.PreTrigWindow = WindowValue(preTrig.text);
    if (gate.found) {
        setup.GateWindow = WindowValue(gate.text);
        setup.PostTrigWindow = setup.GateWindow - setup.PreTrigWindow;
    }
}

}  // namespace velk
