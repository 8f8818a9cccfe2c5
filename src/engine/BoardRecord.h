#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velk {

// What a header line is to the board-record reader.
enum class BoardLine {
    NotRecord,   // any other header line
    Command,     // an echo of ST, DS, BA or TH, alone or with small arguments ("ST 3 5"),
                 // a calibration count ("BA 1420"), a reply in words or a help text row
    Reading,     // a status, scaler, pressure or temperature record, read in full
    Unreadable,  // names a record but does not hold one: cut, garbled or out of range
};

enum class BoardReadingKind { Status, Scalers, Pressure, Temperature, ScalerMode };

// How the board's scaler counts (DS) run. "ST 3 5" resets them at each status
// record; "ST 2 5" lets them add up from the last reset.
enum class ScalerMode : std::uint8_t { Unknown, Resetting, Running };

// One record the board wrote between its data lines. Fields that the record does
// not carry keep their defaults.
struct BoardReading {
    BoardReadingKind kind = BoardReadingKind::Status;
    // ST: the GPS date and time as seconds since 1970 UTC; false for date 000000.
    bool hasTime = false;
    std::int64_t unixSeconds = 0;
    // A status line of the short form with units carries no time of its own; it is
    // timed by the events around it, as the replies are.
    bool timedByEvents = false;
    bool hasPressure = false;
    double pressureMbar = 0;
    bool hasTemperature = false;
    double temperatureC = 0;
    std::int32_t supplyMv = 0;
    char gpsStatus = ' ';
    std::int32_t satellites = 0;
    // DS: counts of channels 1 to 4 (the board's 0 to 3) and of coincidence triggers
    // since the scaler line before.
    std::array<std::uint32_t, 4> counts{};
    std::uint32_t triggers = 0;
    // ST: the time of day as the receiver keeps it, also before it has the date.
    bool hasTimeOfDay = false;
    std::int32_t secondOfDay = 0;
    // The "ST 2 5" or "ST 3 5" command, or the board's reply to it.
    ScalerMode scalerMode = ScalerMode::Unknown;
};

// Reads a header line as one of the board's records:
//   ST 1011 +224 +041 3353 174642 170620 A 03 868D772C 112 6165 00F2EE00 000A713F
//      (pressure mbar, temperature 0.1 degC, [a further signed field,] supply mV,
//       GPS time HHMMSS, date DDMMYY, GPS status, satellites, then fields not used)
//   ST 5719 +27.9C 1014.0hPa 4.97V
//      (a shorter form with units and no time: a word not used, temperature degC,
//       pressure hPa (= mbar), supply V)
//   DS 000018A1 0000167D 00001C32 00001AEA 00000038   and the older reply
//   DS S0=000018A1 S1=0000167D S2=00001C32 S3=00001AEA S4=00000038
//   BA 1011.3   BA 1011.3 mbar   (mbar; "BA 1420", a whole number, is a calibration
//                                  count the user typed and no pressure)
//    mBar now reads  = 913.3  (use cmd 'SA' when done)   (the barometer's reply)
//   ST 2 5   ST Enabled, with scalar data.                (running scaler counts)
//   ST 3 5   ST Enabled, scalar data plus reset counters  (counts reset at each record)
//   TH 22.4   TH +224     (a number with a point is degC; an integer is 0.1 degC and
//                          needs a sign or three digits, so that "TH 5" stays a command)
// Prompts ">" and blanks before the name are skipped. `reading` is set only for Reading.
BoardLine ReadBoardLine(std::string_view line, BoardReading& reading);

}  // namespace velk
