/*
 * Builds the text lines the board prints for the V1, DC, DG and ST commands, each a plain string
 * with no line ending, which the caller joins. V1 rows go through Row, which lines up key, value
 * and help in fixed columns, and time values through Ns. No state is kept, so the same inputs give
 * the same text.
 */
#include "BoardReplies.h"

#include <algorithm>
#include <cstdio>

namespace velk::board {
namespace {

// " Key            : value       help": the value column is 13 characters wide.
std::string Row(const char* key, const std::string& value, const char* help) {
    // The row starts as blank, key, ": " and value; with "Run Mode       " and "Off" that is 21
    // characters.
    std::string row = std::string(" ") + key + ": " + value;
    if (*help != '\0') {
        // Pads with blanks to 30 characters so that help texts start in one column, or adds a
        // single blank when the value runs past that column; the 21-character row above gets 9
        // blanks. Rows with an empty help get no padding at all.
        row.resize(std::max<std::size_t>(row.size() + 1, 1 + 15 + 1 + 13), ' ');
        row += help;
    }
    return row;
}

std::string Ns(std::uint32_t ns) {
    char buf[32];
    // Right-aligns the number in five places: 160 gives "  160 nS".
    std::snprintf(buf, sizeof buf, "%5u nS", static_cast<unsigned>(ns));
    return buf;
}

}  // namespace

std::vector<std::string> V1Reply(const Settings& s, bool counting, bool withGateLine) {
    char buf[64];
    std::vector<std::string> rows;
    rows.push_back(
        Row("Run Mode       ", counting ? "On" : "Off", "CE (cnt enable), CD (cnt disable)"));
    rows.push_back(Row("Ch(s) Enabled  ", "3,2,1,0", "Cmd DC  Reg C0 using (bits 3-0)"));
    rows.push_back(Row("Veto Enable    ", s.vetoOn ? "On" : "Off", "VE 0 (Off),  VE 1 (On)"));
    std::snprintf(buf, sizeof buf, "Ch%d", s.vetoChannel);
    rows.push_back(Row("Veto Select    ", buf, "Cmd DC  Reg C0 using (bits 7,6)"));
    std::snprintf(buf, sizeof buf, "%d-Fold", s.coincidence);
    rows.push_back(Row("Coincidence 1-4", buf, "Cmd DC  Reg C0 using (bits 5,4)"));
    rows.push_back(Row("Pipe Line Delay", Ns(s.pipeDelayNs),
                       "Cmd DT  Reg T1=rDelay  Reg T2=wDelay  10nS/cnt"));
    if (withGateLine) {
        rows.push_back(Row("Gate Width     ", Ns(s.gateNs),
                           "Cmd DC  Reg C2=LowByte Reg C3=HighByte 10nS/cnt"));
    }
    // This row shows 0 nS whatever the settings hold.
    rows.push_back(Row("Veto Width     ", Ns(0), "Cmd VG  (10nS/cnt)"));
    for (int ch = 0; ch < 4; ++ch) {
        const int mv = s.thresholdsMv[static_cast<std::size_t>(ch)];
        // Millivolts print as volts with three decimals: 300 gives "0.300 vlts".
        std::snprintf(buf, sizeof buf, "%d.%03d vlts", mv / 1000, mv % 1000);
        const std::string key = "Ch" + std::to_string(ch) + " Threshold  ";
        rows.push_back(Row(key.c_str(), buf, ""));
    }
    return rows;
}

std::string DcReply(std::uint32_t gateNs) {
    // Rounds to the nearest 10 ns tick and caps at 0xFFFF so that the count fits C2 and C3: 12000
    // ns gives 1200 ticks, 0x04B0, so C2=B0 and C3=04.
    const std::uint32_t ticks = std::min<std::uint32_t>((gateNs + 5) / 10, 0xFFFF);
    char buf[64];
    std::snprintf(buf, sizeof buf, "DC C0=3F C1=71 C2=%02X C3=%02X", ticks & 0xFF, ticks >> 8);
    return buf;
}

std::vector<std::string> DgReply(const GpsReport& gps, int altitudeM, std::uint32_t clockHz) {
    char buf[80];
    std::vector<std::string> rows;
    const int sod = gps.secondOfDay;
    // Splits the second of day into hours, minutes and seconds: 45296 prints as 12:34:56.
    std::snprintf(buf, sizeof buf, "  Date+Time: %02d/%02d/%02d %02d:%02d:%02d", gps.day, gps.month,
                  gps.year, sod / 3600, sod / 60 % 60, sod % 60);
    rows.emplace_back(buf);
    rows.emplace_back(gps.valid ? "  Status:    A (valid)" : "  Status:    V (invalid)");
    std::snprintf(buf, sizeof buf, "  Sats used: %d", gps.sats);
    rows.emplace_back(buf);
    if (altitudeM >= 0) {
        std::snprintf(buf, sizeof buf, "  Altitude:  %dm", altitudeM);
        rows.emplace_back(buf);
    }
    if (clockHz != 0) {
        std::snprintf(buf, sizeof buf, "  CPLD freq: %u Hz", static_cast<unsigned>(clockHz));
        rows.emplace_back(buf);
    }
    return rows;
}

std::string StLine(int temperatureTenths, int supplyHundredths) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "  Status: temp +%d.%dC  supply %d.%02dV  counters OK",
                  temperatureTenths / 10, temperatureTenths % 10, supplyHundredths / 100,
                  supplyHundredths % 100);
    return buf;
}

}  // namespace velk::board
