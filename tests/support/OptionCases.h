/*
 * Holds two tables of typed option texts that every front end must treat alike: one of values to
 * refuse, with the refusal expected, and one of values to take. A refusal is stored as a template
 * with three marks. RefusalIn fills them from a front end's OptionWords, using Replaced once per
 * mark. Each table is built once, on its first call, and is then handed out by reference.
 */
#pragma once

// One table of typed option values for every front end: velk-batch and the windows
// must refuse the same values with the same words, and take the same values.

#include <string>
#include <vector>

#include "batch/OptionCheck.h"

namespace velk::test {

// One row of a table: the case's label, the option it sets, the text typed into it and the
// expected refusal.
struct OptionCase {
    const char* name;
    BatchOption option;
    std::string text;  // as typed, every other option left at its default
    // The refusal, "{name}", "{min}" and "{max}" standing for the front end's names of
    // the option and of the two lifetime limits; empty for a value that is taken.
    std::string refusal;
};

// Replaces every occurrence of mark. The search resumes after the inserted text, so a replacement
// that itself contains the mark is not rescanned and the loop ends. For example, "{min} or {min}"
// with "{min}" replaced by "low" gives "low or low".
inline std::string Replaced(std::string text, const std::string& mark, const std::string& by) {
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
    return text;
}

// The refusal in the words of one front end.
inline std::string RefusalIn(const OptionCase& c, const OptionWords& words) {
    // The marks are filled in turn: name, then the lower limit, then the upper. A taken case's
    // empty refusal stays empty.
    std::string text = Replaced(c.refusal, "{name}", words.of(c.option));
    text = Replaced(text, "{min}", words.minLifetime);
    return Replaced(text, "{max}", words.maxLifetime);
}

// Each of these prefixes ends in "not ". The refused cases append the typed text in double quotes,
// e.g. "... from 1 to 32767, not \"0\"".
inline const char* const kGateRange = "{name} needs a whole number of ns from 1 to 32767, not ";
// The refused cases put the text outside 32 bits, not outside 0 to 32767, while the taken cases
// accept -2147483648 and 2147483647. So "as a rule" is only advice in the message.
inline const char* const kLimitRange =
    "{name} needs a whole number of ns, as a rule from 0 to 32767 (the widest gate window), not ";
inline const char* const kBinsRange = "{name} needs a whole number from 1 to 100000, not ";
inline const char* const kFitStart = "{name} needs a whole number of ns, not ";
inline const char* const kClockRange =
    "{name} needs \"auto\" or a whole number of Hz from 1000000 to 1000000000, not ";

inline const std::vector<OptionCase>& RefusedOptionCases() {
    using O = BatchOption;
    // The two order cases depend on the other limit's default. A lower limit of 20000 meets the
    // default upper 10000, and an upper limit of 100 meets the default lower 200; both numbers
    // appear in the expected text.
    static const std::vector<OptionCase> cases{
        {"GateZero", O::DefaultGate, "0", kGateRange + std::string("\"0\"")},
        {"GateOnePastSixteenBits", O::DefaultGate, "32768", kGateRange + std::string("\"32768\"")},
        {"GateFarAboveSixteenBits", O::DefaultGate, "40000", kGateRange + std::string("\"40000\"")},
        {"GateNegative", O::DefaultGate, "-640", kGateRange + std::string("\"-640\"")},
        {"GateWithUnit", O::DefaultGate, "640ns", kGateRange + std::string("\"640ns\"")},
        {"GateWord", O::DefaultGate, "wide", kGateRange + std::string("\"wide\"")},
        {"MinimumWord", O::MinLifetime, "abc", kLimitRange + std::string("\"abc\"")},
        {"MinimumEmpty", O::MinLifetime, "", kLimitRange + std::string("\"\"")},
        {"MinimumNotANumber", O::MinLifetime, "nan", kLimitRange + std::string("\"nan\"")},
        {"MinimumOneBelow32Bits", O::MinLifetime, "-2147483649",
         kLimitRange + std::string("\"-2147483649\"")},
        {"MaximumOneAbove32Bits", O::MaxLifetime, "2147483648",
         kLimitRange + std::string("\"2147483648\"")},
        {"MaximumNumberThenText", O::MaxLifetime, "12ns", kLimitRange + std::string("\"12ns\"")},
        {"MinimumAboveTheDefaultMaximum", O::MinLifetime, "20000",
         "the lower lifetime limit ({min} 20000) is above the upper one ({max} 10000)"},
        {"MaximumBelowTheDefaultMinimum", O::MaxLifetime, "100",
         "the lower lifetime limit ({min} 200) is above the upper one ({max} 100)"},
        {"BinsZero", O::Bins, "0", kBinsRange + std::string("\"0\"")},
        {"BinsNegative", O::Bins, "-3", kBinsRange + std::string("\"-3\"")},
        {"BinsOnePastTheTop", O::Bins, "100001", kBinsRange + std::string("\"100001\"")},
        {"BinsWord", O::Bins, "ten", kBinsRange + std::string("\"ten\"")},
        {"BinsEmpty", O::Bins, "", kBinsRange + std::string("\"\"")},
        {"FitStartWithUnit", O::FitFrom, "1 \xc2\xb5s", kFitStart + std::string("\"1 \xc2\xb5s\"")},
        {"FitStartWord", O::FitFrom, "auto", kFitStart + std::string("\"auto\"")},
        {"FitStartBeyond32Bits", O::FitFrom, "3000000000",
         kFitStart + std::string("\"3000000000\"")},
        {"ClockZero", O::ClockHz, "0", kClockRange + std::string("\"0\"")},
        {"ClockBelowAMegahertz", O::ClockHz, "999999", kClockRange + std::string("\"999999\"")},
        {"ClockAboveAGigahertz", O::ClockHz, "1000000001",
         kClockRange + std::string("\"1000000001\"")},
        {"ClockNegative", O::ClockHz, "-25000000", kClockRange + std::string("\"-25000000\"")},
        {"ClockWord", O::ClockHz, "fast", kClockRange + std::string("\"fast\"")},
        {"ClockWithUnit", O::ClockHz, "25 MHz", kClockRange + std::string("\"25 MHz\"")},
    };
    // A reference to the function-local static, valid for the rest of the program.
    return cases;
}

inline const std::vector<OptionCase>& TakenOptionCases() {
    using O = BatchOption;
    // Every refusal here is empty. The texts include surrounding blanks, a fraction, an exponent
    // and "AUTO" in capitals, all of which the front ends must accept.
    static const std::vector<OptionCase> cases{
        {"GateEmptyForNone", O::DefaultGate, "", ""},
        {"GateLowest", O::DefaultGate, "1", ""},
        {"GateHighest", O::DefaultGate, "32767", ""},
        {"GateWithBlanks", O::DefaultGate, " 640 ", ""},
        {"MinimumLowest", O::MinLifetime, "-2147483648", ""},
        {"MinimumHalfToEven", O::MinLifetime, "150.5", ""},
        {"MinimumEqualToTheMaximum", O::MinLifetime, "10000", ""},
        {"MaximumHighest", O::MaxLifetime, "2147483647", ""},
        {"MaximumWithExponent", O::MaxLifetime, "1e4", ""},
        {"BinsOne", O::Bins, "1", ""},
        {"BinsTwoThousand", O::Bins, "2000", ""},
        {"BinsHighest", O::Bins, "100000", ""},
        {"FitStartEmptyForTheChosenStart", O::FitFrom, "", ""},
        {"FitStartLate", O::FitFrom, "1000", ""},
        {"FitStartBelowTheLowerLimit", O::FitFrom, "-5", ""},
        {"ClockEmptyForTwentyFiveMegahertz", O::ClockHz, "", ""},
        {"ClockAuto", O::ClockHz, "auto", ""},
        {"ClockAutoInCapitals", O::ClockHz, " AUTO ", ""},
        {"ClockOfTheOlderBoards", O::ClockHz, "41666661", ""},
        {"ClockLowest", O::ClockHz, "1000000", ""},
        {"ClockHighest", O::ClockHz, "1000000000", ""},
    };
    // Like the refused table, this one is built once and shared by reference.
    return cases;
}

}  // namespace velk::test
