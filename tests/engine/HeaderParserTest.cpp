#include <gtest/gtest.h>

#include "engine/HeaderParser.h"

namespace velk {
namespace {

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

TEST(HeaderParser, VetoIsOnOnlyForExactlyOnAtLineEnd) {
    EXPECT_TRUE(Parse({"  Veto Enable    :On"}).VetoEnabled);
    EXPECT_FALSE(Parse({"  Veto Enable    :Off"}).VetoEnabled);
    EXPECT_FALSE(Parse({"  Veto Enable    :on"}).VetoEnabled);
    EXPECT_FALSE(Parse({"  Veto Enable    : On"}).VetoEnabled);
    EXPECT_FALSE(Parse({"  Veto Enable    :On "}).VetoEnabled);
    EXPECT_TRUE(Parse({"Veto Enable    :On", "nothing here"}).VetoEnabled);
    EXPECT_FALSE(Parse({"Veto Enable    :On", "Veto Enable    :Off"}).VetoEnabled);
}

TEST(HeaderParser, EnabledChannelsFromDigitsInTenColumns) {
    EXPECT_EQ(Parse({"Ch(s) Enabled  : 0 1 2 3"}).ChEnabled, (std::array<bool, 4>{1, 1, 1, 1}));
    EXPECT_EQ(Parse({"Ch(s) Enabled  :13"}).ChEnabled, (std::array<bool, 4>{0, 1, 0, 1}));
    EXPECT_EQ(Parse({"Ch(s) Enabled  :          3"}).ChEnabled, (std::array<bool, 4>{}));
    EXPECT_EQ(Parse({"Ch(s) Enabled  :0123", "Ch(s) Enabled  :2"}).ChEnabled,
              (std::array<bool, 4>{0, 0, 1, 0}));
}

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

}  // namespace
}  // namespace velk
