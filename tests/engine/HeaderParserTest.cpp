/*
 * Feeds header lines one at a time through ParseHeaderLine and checks the setup it builds: the
 * veto, the enabled channels, the trigger windows, the coincidence level and the serial number. It
 * also checks the gate taken from register replies and writes, and the clock frequency reply.
 * Parse starts each case from a fresh AnalysisState, so only the lines given count, and later
 * lines can override earlier ones. In every register format the gate comes out as ten times the
 * register count.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/HeaderParser.h"

namespace velk {
namespace {

// Returns the setup after all lines; when headerLines is given, it receives how many lines were
// counted as header lines.
DaqSetup Parse(std::initializer_list<std::string> lines, std::int64_t* headerLines = nullptr) {
    AnalysisState state;
    for (const std::string& line : lines) {
        state.CurrentLine = line;
        ParseHeaderLine(state);
    }
    if (headerLines)
        *headerLines = state.Counters.HeaderLines;
    return state.Setup;
}

// The value is the ten characters after the colon with blanks and tabs trimmed, and only exactly
// On, in that case, turns the veto on. A later Veto line replaces the value, while a line without
// the key leaves it.
TEST(HeaderParser, VetoIsOnForOnBetweenBlanks) {
    EXPECT_TRUE(Parse({"  Veto Enable    :On"}).VetoEnabled);
    EXPECT_TRUE(Parse({"  Veto Enable    : On"}).VetoEnabled);
    EXPECT_TRUE(Parse({"  Veto Enable    :On "}).VetoEnabled);
    EXPECT_TRUE(Parse({"  Veto Enable    :\tOn\t"}).VetoEnabled);
    // Current firmware: the value, then the help columns beyond the ten taken.
    EXPECT_TRUE(Parse({" Veto Enable    : On          VE 0 (Off),  VE 1 (On)"}).VetoEnabled);
    EXPECT_FALSE(Parse({" Veto Enable    : Off         VE 0 (Off),  VE 1 (On)"}).VetoEnabled);
    EXPECT_FALSE(Parse({"  Veto Enable    :Off"}).VetoEnabled);
    EXPECT_FALSE(Parse({"  Veto Enable    :on"}).VetoEnabled);
    EXPECT_FALSE(Parse({"  Veto Enable    : O n"}).VetoEnabled);
    EXPECT_FALSE(Parse({"  Veto Enable    :On1"}).VetoEnabled);
    // "On" beyond the ten characters taken is not seen.
    EXPECT_FALSE(Parse({"  Veto Enable    :          On"}).VetoEnabled);
    EXPECT_TRUE(Parse({"Veto Enable    :On", "nothing here"}).VetoEnabled);
    EXPECT_FALSE(Parse({"Veto Enable    :On", "Veto Enable    :Off"}).VetoEnabled);
}

// Each digit 0 to 3 among the ten characters after the colon enables that channel; a later line
// replaces the whole set rather than adding to it.
TEST(HeaderParser, EnabledChannelsFromDigitsInTenColumns) {
    EXPECT_EQ(Parse({"Ch(s) Enabled  : 0 1 2 3"}).ChEnabled, (std::array<bool, 4>{1, 1, 1, 1}));
    EXPECT_EQ(Parse({"Ch(s) Enabled  :13"}).ChEnabled, (std::array<bool, 4>{0, 1, 0, 1}));
    EXPECT_EQ(Parse({"Ch(s) Enabled  :          3"}).ChEnabled, (std::array<bool, 4>{}));
    EXPECT_EQ(Parse({"Ch(s) Enabled  :0123", "Ch(s) Enabled  :2"}).ChEnabled,
              (std::array<bool, 4>{0, 0, 1, 0}));
}

// PostTrigWindow is worked out when the gate line is read, from the pre-trigger known then: 100 -
// 40 = 60, and a pre-trigger line after the gate leaves it at 60. On one line the pre-trigger is
// taken first, so 100 - 10 = 90.
TEST(HeaderParser, WindowsAndPostTrigger) {
    const DaqSetup s = Parse({"PipeDly,PreTrig: 40", "Gate Width     : 100"});
    EXPECT_EQ(s.PreTrigWindow, 40);
    EXPECT_EQ(s.GateWindow, 100);
    EXPECT_EQ(s.PostTrigWindow, 60);
    const DaqSetup later =
        Parse({"PipeDly,PreTrig: 40", "Gate Width     : 100", "PipeDly,PreTrig: 60"});
    EXPECT_EQ(later.PreTrigWindow, 60);
    EXPECT_EQ(later.PostTrigWindow, 60);
    const DaqSetup sameLine = Parse({"PipeDly,PreTrig: 10 Gate Width     : 100"});
    EXPECT_EQ(sameLine.PostTrigWindow, 90);
}

// Blanks inside the number are skipped, so '2 5' is 25, and a word gives 0. Values clamp to the
// 16-bit range, while the post-trigger window, their difference 32767 - (-32768), keeps the full
// 65535.
TEST(HeaderParser, NumbersIgnoreSpacesAndSaturate) {
    EXPECT_EQ(Parse({"Coincidence 1-4: 2"}).CoincidenceLevel, 2);
    EXPECT_EQ(Parse({"Coincidence 1-4: 2 5"}).CoincidenceLevel, 25);
    EXPECT_EQ(Parse({"Coincidence 1-4:two"}).CoincidenceLevel, 0);
    EXPECT_EQ(Parse({"Gate Width     : 99999999"}).GateWindow, 32767);
    const DaqSetup wide = Parse({"PipeDly,PreTrig:-40000", "Gate Width     :40000"});
    EXPECT_EQ(wide.PreTrigWindow, -32768);
    EXPECT_EQ(wide.GateWindow, 32767);
    EXPECT_EQ(wide.PostTrigWindow, 65535);  // the exact difference, not wrapped
}

// Serial#= is matched only in that case, and the number runs to the next blank. Every line,
// recognised or not, counts as a header line, hence three for three lines.
TEST(HeaderParser, SerialNumberAndOtherLines) {
    EXPECT_EQ(Parse({"  Serial#=9834    Firmware 2.20"}).SerialNumber, "9834");
    EXPECT_EQ(Parse({"Serial#=12"}).SerialNumber, "12");
    const DaqSetup both = Parse({"Serial#=6543 Gate Width     : 120"});
    EXPECT_EQ(both.SerialNumber, "6543");
    EXPECT_EQ(both.GateWindow, 120);
    std::int64_t headers = 0;
    const DaqSetup none = Parse({"", "any other text", "serial#=1234"}, &headers);
    EXPECT_EQ(headers, 3);
    EXPECT_EQ(none.SerialNumber, "");
    EXPECT_EQ(none.GateWindow, 0);
}

// Pipe Line Delay sets the pre-trigger as the older key does; the trailing nS and help text end
// the number, so 400 - 160 = 240.
TEST(HeaderParser, PipeLineDelayIsTheCurrentFirmwaresPreTrigger) {
    const DaqSetup current =
        Parse({" Pipe Line Delay:   160 nS    Cmd DT  Reg T1=rDelay  Reg T2=wDelay  10nS/cnt",
               " Gate Width     :   400 nS    Cmd DC  Reg C2=LowByte Reg C3=HighByte 10nS/cnt"});
    EXPECT_EQ(current.PreTrigWindow, 160);
    EXPECT_EQ(current.GateWindow, 400);
    EXPECT_EQ(current.PostTrigWindow, 240);
    // The older key wins on a line that holds both.
    EXPECT_EQ(Parse({"PipeDly,PreTrig: 40 Pipe Line Delay: 160"}).PreTrigWindow, 40);
    EXPECT_EQ(Parse({"Pipe Line Delay: 160 PipeDly,PreTrig: 40"}).PreTrigWindow, 40);
}

struct RegisterCase {
    std::string name;
    std::string line;
    int gate;  // after a gate line of 50 ns and this line
};

class DcReply : public ::testing::TestWithParam<RegisterCase> {};

// Starts from a pre-trigger of 40 and a gate line of 50, so a rejected reply leaves the gate at
// 50.
TEST_P(DcReply, SetsTheGateFromRegistersC2AndC3) {
    const DaqSetup s = Parse({"PipeDly,PreTrig: 40", "Gate Width     : 50", GetParam().line});
    EXPECT_EQ(s.GateWindow, GetParam().gate);
    EXPECT_EQ(s.PostTrigWindow, GetParam().gate - 40);
}

// The gate is ten times the 16-bit value C3 C2: 0x000A gives 100, 0x03E8 gives 10000, and 0xFFFF
// clamps at 32767. The reply must start with DC, after any prompts and spaces, then a space, then
// C2 before C3, each with two hex digits in either case. A register reply wins over a gate key on
// the same line.
INSTANTIATE_TEST_SUITE_P(
    Lines, DcReply,
    ::testing::Values(RegisterCase{"Reply", "DC C0=3F C1=71 C2=0A C3=00", 100},
                      RegisterCase{"HighByte", "DC C0=3F C1=71 C2=E8 C3=03", 10000},
                      RegisterCase{"LowerCase", "DC C0=3f C1=71 C2=e8 C3=03", 10000},
                      RegisterCase{"AfterPromptAndSpaces", "  > >DC C0=3F C1=71 C2=0A C3=00", 100},
                      RegisterCase{"Saturates", "DC C0=3F C1=71 C2=FF C3=FF", 32767},
                      RegisterCase{"AfterTheGateKeyOfTheLine",
                                   "DC C2=0A C3=00 Gate Width     : 400", 100},
                      RegisterCase{"EchoOfTheCommand", "DC", 50},
                      RegisterCase{"NoGateRegisters", "DC C0=3F C1=71", 50},
                      RegisterCase{"HighBeforeLow", "DC C0=3F C3=00 C2=0A", 50},
                      RegisterCase{"NotHexadecimal", "DC C0=3F C1=71 C2=0G C3=00", 50},
                      RegisterCase{"OneDigit", "DC C0=3F C1=71 C2=A C3=00", 50},
                      RegisterCase{"NotAtTheStart", "WC DC C2=0A C3=00", 50},
                      RegisterCase{"TabAfterDc", "DC\tC2=0A C3=00", 50}),
    [](const auto& info) { return info.param.name; });

// ---- Register writes of the older series --------------------------------------

struct RegisterWriteCase {
    std::string name;
    std::vector<std::string> lines;
    bool oldBoard;
    int gate;          // GateWindow after the lines
    int registerGate;  // what the register writes set, whether the gate follows them or not
};

std::ostream& operator<<(std::ostream& out, const RegisterWriteCase& c) {
    return out << c.name;
}

class GateRegisterWrites : public ::testing::TestWithParam<RegisterWriteCase> {};

// The pre-trigger is preset to 40, so PostTrigWindow can be checked whenever a gate was set.
TEST_P(GateRegisterWrites, SetTheGateOfAnOlderBoardWithoutAGateLine) {
    AnalysisState state;
    state.Corrections.OldBoard = GetParam().oldBoard;
    state.Setup.PreTrigWindow = 40;
    for (const std::string& line : GetParam().lines) {
        state.CurrentLine = line;
        ParseHeaderLine(state);
    }
    EXPECT_EQ(state.Setup.GateWindow, GetParam().gate);
    EXPECT_EQ(state.Setup.RegisterGateNs, GetParam().registerGate);
    if (GetParam().gate != 0) {
        EXPECT_EQ(state.Setup.PostTrigWindow, GetParam().gate - 40);
    }
}

// A register write is either an @ reply following a WC command or a single WC 02=96 write: 0x96
// gives 1500, and the bytes 0x00B0 and 0x0004 together give 0x04B0, or 12000. GateWindow takes the
// value only for an older board, and a gate line, before or after, wins over it. Replies following
// WT commands are ignored.
INSTANTIATE_TEST_SUITE_P(
    Lines, GateRegisterWrites,
    ::testing::Values(
        RegisterWriteCase{"BoardsReply", {"WC 02 96", "@0002=0096"}, true, 1500, 1500},
        RegisterWriteCase{"BothBytes", {"@0002=00B0", "@0003=0004"}, true, 12000, 12000},
        RegisterWriteCase{"CurrentFirmwaresWrite", {"WC 02=96"}, true, 1500, 1500},
        RegisterWriteCase{"BehindPrompts", {">>@0002=0064"}, true, 1000, 1000},
        RegisterWriteCase{"ALaterWriteChangesIt", {"@0002=0096", "@0002=0040"}, true, 640, 640},
        RegisterWriteCase{
            "GateLineComesFirst", {"Gate Width     : 640", "@0002=0096"}, true, 640, 1500},
        RegisterWriteCase{
            "GateLineAfterwards", {"@0002=0096", "Gate Width     : 640"}, true, 640, 1500},
        RegisterWriteCase{"NotAnOlderBoard", {"@0002=0096"}, false, 0, 1500},
        RegisterWriteCase{"CommandEchoOnly", {"WC 02 96"}, true, 0, 0},
        RegisterWriteCase{"CoincidenceRegister", {"WC 0 2F", "@0000=002F"}, true, 0, 0},
        RegisterWriteCase{"NotHexadecimal", {"@0002=00G6"}, true, 0, 0},
        // The converter's registers are echoed alike; only the WC writes hold the gate.
        RegisterWriteCase{"ConverterWriteAfterward",
                          {">WC 02 96", "@0002=0096", ">WT 02 32", "@0002=0032"},
                          true,
                          1500,
                          1500},
        RegisterWriteCase{"ConverterWriteFirst",
                          {"WT 03 01", "@0003=0001", "WC 02 64", "@0002=0064"},
                          true,
                          1000,
                          1000},
        RegisterWriteCase{"ConverterWriteOnly", {"> WT 02 32", "@0002=0032"}, true, 0, 0}),
    [](const auto& info) { return info.param.name; });

// A gate given in the corrections and applied by ResetAnalysis is kept over the register writes.
// RegisterGateNs still records their 0x0032, which is 500 ns, and GateFromRegisters stays false.
TEST(GateRegisterWrites, GiveWayToTheGateTheUserGives) {
    AnalysisState state;
    state.Corrections = {.DefaultGateNs = 1200, .OldBoard = true};
    ResetAnalysis(state);
    // Registers 02 and 03 together hold 0x0032, or 50 counts.
    for (const std::string line : {"WC 02 32", "@0002=0032", "WC 03 00", "@0003=0000"}) {
        state.CurrentLine = line;
        ParseHeaderLine(state);
    }
    EXPECT_EQ(state.Setup.GateWindow, 1200);
    EXPECT_FALSE(state.Setup.GateFromRegisters);
    EXPECT_EQ(state.Setup.RegisterGateNs, 500);
}

struct ClockReplyCase {
    std::string name;
    std::string line;
    std::int64_t chosenHz;
    std::int64_t announced;  // AnnouncedClockHz after the line
    std::int64_t passHz;     // ClockHz after the line
};

std::ostream& operator<<(std::ostream& out, const ClockReplyCase& c) {
    return out << c.name;
}

class ClockReply : public ::testing::TestWithParam<ClockReplyCase> {};

// AnnouncedClockHz records an accepted reply in any case, and ClockHz takes it only when the
// corrections ask for kClockHzAuto.
TEST_P(ClockReply, TimesTheRunWhenTheClockIsAuto) {
    AnalysisState state;
    state.Corrections.ClockHz = GetParam().chosenHz;
    state.CurrentLine = GetParam().line;
    ParseHeaderLine(state);
    EXPECT_EQ(state.AnnouncedClockHz, GetParam().announced);
    EXPECT_EQ(state.ClockHz, GetParam().passHz);
}

// The 25000012 Hz and 12 Hz replies are not taken at all, so both values stay 0 even with
// kClockHzAuto.
INSTANTIATE_TEST_SUITE_P(
    Lines, ClockReply,
    ::testing::Values(
        ClockReplyCase{"Auto", "  CPLD freq: 41666661 Hz", kClockHzAuto, 41666661, 41666661},
        ClockReplyCase{"NotAsked", "  CPLD freq: 41666661 Hz", 0, 41666661, 0},
        ClockReplyCase{"TwentyFiveMegahertz", "  CPLD freq: 25000012 Hz", kClockHzAuto, 0, 0},
        ClockReplyCase{"Absurd", "  CPLD freq: 12 Hz", kClockHzAuto, 0, 0}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velk
