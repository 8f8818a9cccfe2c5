#include "BoardRecord.h"

#include <algorithm>
#include <optional>

#include "Decoders.h"

namespace velk {

namespace {

constexpr std::size_t kMaxWords = 16;

// The blank-separated words of a line, at most kMaxWords (a line with more holds no
// record, and the extra words are only counted).
struct Words {
    std::array<std::string_view, kMaxWords> word{};
    std::size_t count = 0;
    bool overflow = false;
};

Words SplitWords(std::string_view line) {
    Words words;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\r\n", pos);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = std::min(line.find_first_of(" \t\r\n", start), line.size());
        if (words.count == kMaxWords) {
            words.overflow = true;
            break;
        }
        words.word[words.count++] = line.substr(start, end - start);
        pos = end;
    }
    return words;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text, std::size_t minDigits, std::size_t maxDigits) {
    if (text.size() < minDigits || text.size() > maxDigits)
        return false;
    for (char c : text) {
        if (!IsDigit(c))
            return false;
    }
    return true;
}

std::int64_t DigitsValue(std::string_view text) {
    std::int64_t value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    return value;
}

// "+224", "-052", "224": a whole number with an optional sign.
std::optional<std::int64_t> SignedWhole(std::string_view text, std::size_t maxDigits) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (!AllDigits(text, 1, maxDigits))
        return std::nullopt;
    const std::int64_t value = DigitsValue(text);
    return negative ? -value : value;
}

// "1011.3", "-3.5", "22": a decimal number with an optional sign and point.
struct Decimal {
    double value = 0;
    bool signedText = false;
    bool hasPoint = false;
    std::size_t wholeDigits = 0;
};

std::optional<Decimal> ReadDecimal(std::string_view text) {
    Decimal d;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        d.signedText = true;
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    d.hasPoint = point != std::string_view::npos;
    if (!AllDigits(whole, 1, 6) || (d.hasPoint && !AllDigits(fraction, 1, 6)))
        return std::nullopt;
    d.wholeDigits = whole.size();
    double scale = 1;
    double value = static_cast<double>(DigitsValue(whole));
    for (char c : fraction) {
        scale /= 10;
        value += (c - '0') * scale;
    }
    d.value = negative ? -value : value;
    return d;
}

bool IsHex8(std::string_view text) {
    if (text.size() != 8)
        return false;
    for (char c : text) {
        if (detail::kHexValueTable[static_cast<unsigned char>(c)] < 0)
            return false;
    }
    return true;
}

std::uint32_t Hex8Value(std::string_view text) {
    std::uint32_t value = 0;
    for (char c : text)
        value = value * 16 +
                static_cast<std::uint32_t>(detail::kHexValueTable[static_cast<unsigned char>(c)]);
    return value;
}

// Pressures and temperatures no board at the surface reports are misread, not kept.
constexpr double kLowestMbar = 100;
constexpr double kHighestMbar = 1500;
constexpr double kLowestC = -60;
constexpr double kHighestC = 80;

bool PlausiblePressure(double mbar) {
    return mbar >= kLowestMbar && mbar <= kHighestMbar;
}

bool PlausibleTemperature(double c) {
    return c >= kLowestC && c <= kHighestC;
}

// "174642": HHMMSS as seconds of the day.
std::optional<std::int64_t> TimeOfDay(std::string_view text) {
    if (!AllDigits(text, 6, 6))
        return std::nullopt;
    const std::int64_t h = DigitsValue(text.substr(0, 2));
    const std::int64_t m = DigitsValue(text.substr(2, 2));
    const std::int64_t s = DigitsValue(text.substr(4, 2));
    if (h > 23 || m > 59 || s > 60)
        return std::nullopt;
    return SecondsOfDay(0, h, m, s);
}

// "170620": DDMMYY as days since 1970; "000000" (no fix yet) as -1.
std::optional<std::int64_t> BoardDate(std::string_view text) {
    if (!AllDigits(text, 6, 6))
        return std::nullopt;
    if (text == "000000")
        return -1;
    const std::int64_t d = DigitsValue(text.substr(0, 2));
    const std::int64_t m = DigitsValue(text.substr(2, 2));
    const std::int64_t y = DigitsValue(text.substr(4, 2));
    if (d < 1 || d > 31 || m < 1 || m > 12)
        return std::nullopt;
    return BoardDays(y, m, d);
}

// "+27.9C" with unit "C": the number before the unit; none without the unit.
std::optional<Decimal> WithUnit(std::string_view text, std::string_view unit) {
    if (text.size() <= unit.size() || text.substr(text.size() - unit.size()) != unit)
        return std::nullopt;
    text.remove_suffix(unit.size());
    return ReadDecimal(text);
}

// "ST 5719 +27.9C 1014.0hPa 4.97V".
BoardLine ReadUnitStatus(const Words& words, BoardReading& reading) {
    const std::optional<Decimal> temperature = WithUnit(words.word[2], "C");
    const std::optional<Decimal> pressure = WithUnit(words.word[3], "hPa");
    const std::optional<Decimal> supply = WithUnit(words.word[4], "V");
    if (!AllDigits(words.word[1], 1, 10) || !temperature || !pressure || pressure->signedText ||
        !supply || supply->signedText || !PlausiblePressure(pressure->value) ||
        !PlausibleTemperature(temperature->value))
        return BoardLine::Unreadable;
    BoardReading r;
    r.kind = BoardReadingKind::Status;
    r.timedByEvents = true;
    r.hasPressure = true;
    r.pressureMbar = pressure->value;
    r.hasTemperature = true;
    r.temperatureC = temperature->value;
    r.supplyMv = static_cast<std::int32_t>(std::min(supply->value * 1000 + 0.5, 1e6));
    reading = r;
    return BoardLine::Reading;
}

// The words after the name: 12 (without the further signed field) or 13, or the
// short form with units.
BoardLine ReadStatus(const Words& words, BoardReading& reading) {
    const std::size_t fields = words.count - 1;
    if (!words.overflow && fields == 4)
        return ReadUnitStatus(words, reading);
    if (words.overflow || (fields != 12 && fields != 13))
        return BoardLine::Unreadable;
    const std::string_view* f = &words.word[1];
    const std::size_t shift = fields == 13 ? 1 : 0;
    const std::optional<std::int64_t> pressure = SignedWhole(f[0], 4);
    const std::optional<std::int64_t> temperature = SignedWhole(f[1], 4);
    const bool further = shift == 0 || SignedWhole(f[2], 6).has_value();
    const std::string_view supply = f[2 + shift];
    const std::optional<std::int64_t> second = TimeOfDay(f[3 + shift]);
    const std::optional<std::int64_t> day = BoardDate(f[4 + shift]);
    const std::string_view status = f[5 + shift];
    const std::string_view sats = f[6 + shift];
    if (!pressure || *pressure < 0 || !temperature || !further || !AllDigits(supply, 1, 5) ||
        !second || !day || status.size() != 1 || (status[0] != 'A' && status[0] != 'V') ||
        !AllDigits(sats, 1, 2))
        return BoardLine::Unreadable;
    BoardReading r;
    r.kind = BoardReadingKind::Status;
    // A board without its pressure sensor reports 0.
    r.hasPressure = *pressure != 0;
    r.pressureMbar = static_cast<double>(*pressure);
    r.hasTemperature = true;
    r.temperatureC = static_cast<double>(*temperature) / 10;
    if ((r.hasPressure && !PlausiblePressure(r.pressureMbar)) ||
        !PlausibleTemperature(r.temperatureC))
        return BoardLine::Unreadable;
    r.supplyMv = static_cast<std::int32_t>(DigitsValue(supply));
    r.hasTimeOfDay = true;
    r.secondOfDay = static_cast<std::int32_t>(*second);
    r.hasTime = *day >= 0;
    r.unixSeconds = r.hasTime ? SecondsOfDay(*day, 0, 0, 0) + *second : 0;
    r.gpsStatus = status[0];
    r.satellites = static_cast<std::int32_t>(DigitsValue(sats));
    reading = r;
    return BoardLine::Reading;
}

// Five counts of 8 hex digits, bare or as "S0=" to "S4=".
BoardLine ReadScalers(const Words& words, BoardReading& reading) {
    if (words.overflow || words.count != 6)
        return BoardLine::Unreadable;
    BoardReading r;
    r.kind = BoardReadingKind::Scalers;
    const bool labelled = words.word[1].size() == 11;
    for (std::size_t i = 0; i < 5; ++i) {
        std::string_view word = words.word[1 + i];
        if (labelled) {
            const char label[3] = {'S', static_cast<char>('0' + i), '='};
            if (word.substr(0, 3) != std::string_view(label, 3))
                return BoardLine::Unreadable;
            word.remove_prefix(3);
        }
        if (!IsHex8(word))
            return BoardLine::Unreadable;
        (i < 4 ? r.counts[i] : r.triggers) = Hex8Value(word);
    }
    reading = r;
    return BoardLine::Reading;
}

BoardLine PressureReading(double mbar, BoardReading& reading) {
    BoardReading r;
    r.kind = BoardReadingKind::Pressure;
    r.hasPressure = true;
    r.pressureMbar = mbar;
    reading = r;
    return BoardLine::Reading;
}

// "1011.3", "1011.3 mbar", "1011.3mbar". A bare whole number is the count the user
// types to calibrate the barometer, echoed: it says nothing of the pressure.
BoardLine ReadPressure(const Words& words, BoardReading& reading) {
    constexpr std::string_view kUnit = "mbar";
    std::string_view number = words.word[1];
    const bool unitWord = words.count == 3 && words.word[2] == kUnit;
    if (words.count != 2 && !unitWord)
        return BoardLine::Unreadable;
    if (words.count == 2 && AllDigits(number, 1, 10))
        return BoardLine::Command;
    if (!unitWord && number.size() > kUnit.size() &&
        number.substr(number.size() - kUnit.size()) == kUnit)
        number.remove_suffix(kUnit.size());
    const std::optional<Decimal> value = ReadDecimal(number);
    if (!value || value->signedText || !PlausiblePressure(value->value))
        return BoardLine::Unreadable;
    return PressureReading(value->value, reading);
}

// The barometer's reply to a calibration, " mBar now reads  = 913.3  (use cmd 'SA'
// when done)": the pressure it reads with the count just typed.
constexpr std::string_view kBarometerReply = "mBar now reads";

BoardLine ReadBarometerReply(std::string_view text, BoardReading& reading) {
    const std::size_t equals = text.find('=', kBarometerReply.size());
    if (equals == std::string_view::npos)
        return BoardLine::Unreadable;
    const Words words = SplitWords(text.substr(equals + 1));
    const std::optional<Decimal> value =
        words.count > 0 ? ReadDecimal(words.word[0]) : std::nullopt;
    if (!value || value->signedText || !PlausiblePressure(value->value))
        return BoardLine::Unreadable;
    return PressureReading(value->value, reading);
}

BoardLine ScalerModeReading(ScalerMode mode, BoardReading& reading) {
    BoardReading r;
    r.kind = BoardReadingKind::ScalerMode;
    r.scalerMode = mode;
    reading = r;
    return BoardLine::Reading;
}

// "ST 2 5" and "ST 3 5" choose how the scalers run; "ST 1 5" (no scalers) or "ST"
// alone choose nothing about them.
BoardLine ReadStatusCommand(const Words& words, BoardReading& reading) {
    if (words.count >= 2 && words.word[1] == "2")
        return ScalerModeReading(ScalerMode::Running, reading);
    if (words.count >= 2 && words.word[1] == "3")
        return ScalerModeReading(ScalerMode::Resetting, reading);
    return BoardLine::Command;
}

// The board's reply to ST: "ST Enabled, with scalar data." (running counts) or
// "ST Enabled, scalar data plus reset counters"; any other "ST Enabled…" or
// "ST Disabled…" is a reply that says nothing of the scalers.
BoardLine ReadStatusReply(std::string_view text, BoardReading& reading) {
    if (text.find("reset counters") != std::string_view::npos)
        return ScalerModeReading(ScalerMode::Resetting, reading);
    if (text.find("with scalar data") != std::string_view::npos)
        return ScalerModeReading(ScalerMode::Running, reading);
    return BoardLine::Command;
}

bool IsStatusReply(const Words& words) {
    return words.count >= 2 &&
           (words.word[1].starts_with("Enabled") || words.word[1].starts_with("Disabled"));
}

// A row of the board's help text: "DS     - Display Scalar, channel(S0-S3), ...":
// a dash between blanks, which no record holds.
bool IsHelpRow(std::string_view text) {
    return text.find(" - ") != std::string_view::npos;
}

// "22.4" in degC, "+224" in 0.1 degC as in the status line.
BoardLine ReadTemperature(const Words& words, BoardReading& reading) {
    if (words.count != 2)
        return BoardLine::Unreadable;
    const std::optional<Decimal> value = ReadDecimal(words.word[1]);
    if (!value)
        return BoardLine::Unreadable;
    BoardReading r;
    r.kind = BoardReadingKind::Temperature;
    r.hasTemperature = true;
    r.temperatureC = value->hasPoint ? value->value : value->value / 10;
    if (!PlausibleTemperature(r.temperatureC))
        return BoardLine::Unreadable;
    reading = r;
    return BoardLine::Reading;
}

// The name alone, or followed by one or two small numbers, as the user types them.
bool IsCommandEcho(const Words& words) {
    if (words.overflow || words.count > 3)
        return false;
    for (std::size_t i = 1; i < words.count; ++i) {
        if (!AllDigits(words.word[i], 1, 2))
            return false;
    }
    return true;
}

}  // namespace

BoardLine ReadBoardLine(std::string_view line, BoardReading& reading) {
    const std::size_t start = line.find_first_not_of(" >");
    if (start == std::string_view::npos || line.size() - start < 2)
        return BoardLine::NotRecord;
    const std::string_view text = line.substr(start);
    if (text.starts_with(kBarometerReply))
        return ReadBarometerReply(text, reading);
    const std::string_view name = text.substr(0, 2);
    if (name != "ST" && name != "DS" && name != "BA" && name != "TH")
        return BoardLine::NotRecord;
    // "STATUS", "DS0012AB ..." (a data line's clock) and the like are no records.
    if (text.size() > 2 && text[2] != ' ' && text[2] != '\t' && text[2] != '\r' && text[2] != '\n')
        return BoardLine::NotRecord;
    const Words words = SplitWords(text);
    if (IsHelpRow(text))
        return BoardLine::Command;
    if (name == "ST" && IsCommandEcho(words))
        return ReadStatusCommand(words, reading);
    if (IsCommandEcho(words))
        return BoardLine::Command;
    if (name == "ST" && IsStatusReply(words))
        return ReadStatusReply(text, reading);
    if (name == "ST")
        return ReadStatus(words, reading);
    if (name == "DS")
        return ReadScalers(words, reading);
    if (name == "BA")
        return ReadPressure(words, reading);
    return ReadTemperature(words, reading);
}

}  // namespace velk
