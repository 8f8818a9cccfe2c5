#include "HeaderParser.h"

#include <string_view>

#include "BoardClock.h"
#include "BoardRecord.h"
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
    setup.GateFromRegisters = false;
}

// The line without the blanks and prompts ">" before it.
std::string_view AfterPrompts(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" >");
    return start == std::string_view::npos ? std::string_view{} : line.substr(start);
}

// The register a gate register write's reply or command names: 0 (register 2, the
// low byte) or 1 (register 3, the high byte), with its byte in `value`; -1 for any
// other line. The board replies "@0002=0096"; current firmware also takes
// "WC 02=96".
int ReadGateRegisterWrite(std::string_view line, int& value) {
    static constexpr std::string_view kKeys[][2] = {{"@0002=00", "@0003=00"}, {"WC 02=", "WC 03="}};
    const std::string_view text = AfterPrompts(line);
    for (const auto& keys : kKeys) {
        for (int reg = 0; reg < 2; ++reg) {
            if (text.substr(0, keys[reg].size()) == keys[reg] &&
                ReadRegister(text, keys[reg], 0, value) == keys[reg].size() + 2)
                return reg;
        }
    }
    return -1;
}

// Notes which registers the board was told to write: the control registers (WC),
// which hold the gate, or the time-to-digital converter's (WT), which do not.
void NoteRegisterCommand(DaqSetup& setup, std::string_view line) {
    const std::string_view text = AfterPrompts(line);
    if (text.substr(0, 3) == "WT ")
        setup.TdcWriteEchoed = true;
    else if (text.substr(0, 3) == "WC ")
        setup.TdcWriteEchoed = false;
}

// Register writes set the gate in 10 ns units. A log of the older series is timed by
// them while neither a gate line, a DC reply nor the user has set the gate; any log
// keeps what they set, so that a finding can name it. The board replies alike to
// writes of the converter's registers, which its echo before the reply tells apart.
void NoteGateRegisterWrite(AnalysisState& state, std::string_view line) {
    DaqSetup& setup = state.Setup;
    NoteRegisterCommand(setup, line);
    int value = 0;
    const int reg = ReadGateRegisterWrite(line, value);
    if (reg < 0)
        return;
    const bool converters = setup.TdcWriteEchoed;
    setup.TdcWriteEchoed = false;
    if (converters)
        return;
    setup.GateRegisters[static_cast<std::size_t>(reg)] = value;
    setup.RegisterGateNs = (setup.GateRegisters[1] * 256 + setup.GateRegisters[0]) * 10;
    if (!state.Corrections.OldBoard || state.Corrections.DefaultGateNs != 0 ||
        (setup.GateFromLog && !setup.GateFromRegisters))
        return;
    SetGate(setup, SaturateInt16(setup.RegisterGateNs));
    setup.GateFromRegisters = true;
}

// The clock that the board's DG reply gives as "CPLD freq: 41666661 Hz".
constexpr std::string_view kClockKey = "CPLD freq:";
constexpr std::int64_t kLowestClockHz = 1'000'000;
constexpr std::int64_t kHighestClockHz = 1'000'000'000;

void NoteAnnouncedClock(AnalysisState& state, std::string_view line) {
    const std::size_t pos = line.find(kClockKey);
    if (pos == std::string_view::npos)
        return;
    const std::int64_t hz = Nearest(LeadingValue(line.substr(pos + kClockKey.size(), 16)));
    if (hz < kLowestClockHz || hz > kHighestClockHz)
        return;
    // A 25 MHz board that prints its clock changes nothing.
    state.AnnouncedClockHz = ClockInTolerance(static_cast<double>(hz)) ? 0 : hz;
    if (ChosenClockHz(state.Corrections) == kClockHzAuto)
        state.ClockHz = state.AnnouncedClockHz;
}

// A spliced line behind nothing but the board's prompts ">".
bool BehindPromptsOnly(std::string_view line) {
    const std::size_t start = line.find_first_not_of('>');
    return start != 0 && start != std::string_view::npos && HasDataLayout(line.substr(start));
}

// The board's status, scaler, pressure and temperature records go to the pass's
// output; one that names a record but cannot be read is counted, never guessed.
void NoteBoardRecord(AnalysisState& state, std::string_view line) {
    BoardReading reading;
    switch (ReadBoardLine(line, reading)) {
        case BoardLine::Reading:
            if (state.Output != nullptr)
                state.Output->BoardRecordRead(state, reading);
            break;
        case BoardLine::Unreadable:
            state.Quality.BadStatusLine.add(state.RecordsRead);
            break;
        case BoardLine::NotRecord:
        case BoardLine::Command:
            break;
    }
}

// Only a line whose first word could name a record (or start the barometer's
// "mBar now reads" reply) is read as one.
bool MayBeBoardRecord(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" >");
    return start != std::string_view::npos &&
           std::string_view("SDBTm").find(line[start]) != std::string_view::npos;
}

}  // namespace

void ParseHeaderLine(AnalysisState& state) {
    state.Counters.HeaderLines += 1;
    const std::string_view line = state.CurrentLine;
    const SetupKeys before = SetupKeysOf(state.Setup);
    if (IsSplicedDataLine(line)) [[unlikely]] {
        state.Quality.SplicedLine.add(state.RecordsRead);
        state.Quality.SplicedAfterPrompt += BehindPromptsOnly(line) ? 1 : 0;
    }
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
    if (line.find_first_of("@W") != std::string_view::npos) [[unlikely]]
        NoteGateRegisterWrite(state, line);
    if (line.find(kClockKey) != std::string_view::npos) [[unlikely]]
        NoteAnnouncedClock(state, line);
    if (MayBeBoardRecord(line)) [[unlikely]]
        NoteBoardRecord(state, line);
    WatchSetupLine(state, before, line);
}

}  // namespace velk
