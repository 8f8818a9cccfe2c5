// velk-loggen: command line front end of the log generator.

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "LogGenerator.h"

namespace {

// Help text printed by --help. The ranges it quotes for --gate, --rate, --decay-fraction,
// --lifetime-ns, the offset and crossing options, --clock-hz and --status-minutes are the same
// bounds main passes to CountArg, RealArg and OffsetsArg, so changing a range means editing both
// places. The pressure, temperature and singles bounds checked in main are not quoted here.
constexpr const char kUsage[] =
    "Usage: velk-loggen [options]\n"
    "Writes a synthetic detector log: the board's replies, then the data lines of\n"
    "muon events. The same options and seed always give the same bytes.\n"
    "\n"
    "  --events N          write N events (default 1000)\n"
    "  --lines N           stop after about N lines instead; the last event is completed\n"
    "  --seed S            seed, 0 to 18446744073709551615 (default 1)\n"
    "  --faults            add damaged lines, GPS and timing faults, zero counts, noise,\n"
    "                      lower-case hex and a change of settings mid-run\n"
    "  --crlf | --lf | --cr  line ends (default --crlf)\n"
    "  --gate NS           gate width in ns, 40 to 1000000 (default 12000)\n"
    "  --rate HZ           mean event rate per second, 0.001 to 100000 (default 3)\n"
    "  --decay-fraction F  fraction of events with a muon decay, 0 to 1 (default 0.05)\n"
    "  --lifetime-ns T     mean decay time in ns, 1 to 1000000 (default 2197)\n"
    "  --quirks[=LIST]     add what logs from real boards show; LIST is a comma-separated\n"
    "                      choice of the names below, without it all but gps-never-locked:\n"
    "                        firmware       V1 reply of current firmware, with help columns,\n"
    "                                       veto On and \"Pipe Line Delay:\"; clock row in DG\n"
    "                        dc-reply       the gate only in DC register replies\n"
    "                                       (\"DC C0=3F C1=71 C2=.. C3=..\"), no \"Gate Width\"\n"
    "                        echo-crcrlf    command echoes end CR CR LF, whatever --lf/--cr say\n"
    "                        splice         \">\" prompts before echoes; keys \"S\", \"V\" and\n"
    "                                       prompts glued before the first line of a few events\n"
    "                        gps-unlocked   a stretch of seconds without a fix (status V,\n"
    "                                       date 000000), about 5% of the run\n"
    "                        pps-glitch     lines printed before the receiver's time string\n"
    "                                       arrives carry the new 1PPS count with the old time\n"
    "                        date-rollover  the run crosses midnight and the last event before\n"
    "                                       it already shows the new date\n"
    "                        missed-pps     a second whose 1PPS update was missed: the time\n"
    "                                       string moves on, the 1PPS count stays, so\n"
    "                                       NanoSeconds >= 10^9\n"
    "                      Not part of \"all\", each named on its own:\n"
    "                        gps-never-locked  no fix in the whole run: every line ends\n"
    "                                       \"00000002 000000.000 000000 V 00 8 +0000\"\n"
    "                        old-board      41666661 Hz clock (DG \"CPLD freq:\"), the gate\n"
    "                                       set by register writes \"WC 02 B0\", replied\n"
    "                                       \"@0002=00B0\", and \"@0003=0004\" (x 10 ns),\n"
    "                                       timing status 2 on each line that more of its\n"
    "                                       event follows, \">\" before some lines\n"
    "                        dead-channel   one enabled channel never triggers\n"
    "                        rate-step      the event rate rises 13 times, and pulse widths\n"
    "                                       3 times, for about a third of the run's time\n"
    "                        after-pulses   two channels each rise again 35 to 200 ns after\n"
    "                                       their first edge in a third of their events\n"
    "                        coincidence-write  \"WC 0 2F\" written mid-run between data lines\n"
    "                        gps-no-fix     no fix in the whole run (status V, date 000000),\n"
    "                                       while time string and 1PPS count go on\n"
    "                        tdc-writes     with old-board: the converter's registers are\n"
    "                                       written too, \">WT 02 32\" replied \"@0002=0032\"\n"
    "                                       as the \">WC 02 ..\" writes before it\n"
    "                        pps-ahead      three events whose trigger came in the last\n"
    "                                       0.15 s of a second and whose lines hold the\n"
    "                                       next pulse's 1PPS count, newer than the trigger's\n"
    "                        late-lock      no fix for about a third of the run (status V,\n"
    "                                       date 000000, the receiver's own seconds), then a\n"
    "                                       lock where its 1PPS and time jump onto true seconds\n"
    "                        low-rate-start about 7 events a minute for the first 7% of the\n"
    "                                       events; the first line is left from before the\n"
    "                                       counter jumped\n"
    "                        utf16          the whole log as a text editor's \"Unicode\" save\n"
    "                                       writes it: UTF-16 little-endian after FF FE\n"
    "                      With --status-minutes, also named on their own:\n"
    "                        running-scalers  \"ST 3 5\" before the first status record,\n"
    "                                       \"ST 2 5\" after the second, each with the\n"
    "                                       board's reply; the DS counts then add up\n"
    "                        baro-calibration  after the third, \"BA 1420\", \"BA 1320\"\n"
    "                                       and \"BA 1220\" typed, each answered \" Adjust\n"
    "                                       this count ...\" and \" mBar now reads  = ...\"\n"
    "                        help-text      after the fourth, the board's help text and\n"
    "                                       the ST command of the mode with its reply\n"
    "                      Quirks draw from their own stream: the pulses of the events stay\n"
    "                      those of the same seed without them, unless the quirk is about\n"
    "                      the pulses or their times.\n"
    "  --channel-offsets A,B,C,D  ns added to the rising and falling edges of channels\n"
    "                      1 to 4, each -100 to 100, as cables of different lengths do\n"
    "  --spacing CM        paddles stacked in channel order, channel 1 on top, CM apart,\n"
    "                      0 to 1000: a muon going down reaches channel k (k-1)*CM/(F*c)\n"
    "                      after channel 1\n"
    "  --muon-speed F      the muons' speed as a fraction of c, 0.05 to 1 (default 1)\n"
    "  --up-fraction F     fraction of muons going up, from channel 4 to 1, 0 to 1\n"
    "                      (default 0)\n"
    "  --time-jitter NS    Gaussian spread of each channel's edges, 0 to 20 (default 0)\n"
    "                      With any of these five, each event's crossing is timed by\n"
    "                      them (its channels fire as without them: two to four), from a\n"
    "                      stream of its own; without them the log is as it always was.\n"
    "  --no-gate-line      the settings show no gate width (then only dc-reply sets one)\n"
    "  --clock-hz HZ       board clock, 1000000 to 200000000 (default 25000000); an older\n"
    "                      board runs at 41666661, and DG then reports \"CPLD freq:\"\n"
    "  --status-minutes M  every M minutes of GPS time, 1 to 1440, a status line (ST:\n"
    "                      pressure, temperature, supply, GPS time) and a scaler line (DS:\n"
    "                      each channel's counts and the events since the line before)\n"
    "                      between the data lines, as the board writes them after \"ST 3 5\"\n"
    "  --pressure-wave MEAN,AMPLITUDE\n"
    "                      air pressure in mbar: a wave with a period of 2 days plus a small\n"
    "                      random walk (default 1013,8)\n"
    "  --pressure-coefficient B\n"
    "                      the event rate is --rate times exp(B (P - MEAN)), B in 1/mbar,\n"
    "                      -0.1 to 0.1 (default 0); the arrivals follow the changing rate\n"
    "  --temperature-wave MEAN,AMPLITUDE\n"
    "                      temperature in degC, a daily wave warmest at 15:00 UTC\n"
    "                      (default 20,4)\n"
    "  --singles A,B,C,D   each channel's singles rate in Hz for the scaler lines\n"
    "                      (default 20,20,20,20)\n"
    "                      The weather draws from its own streams: without these options a\n"
    "                      seed gives the bytes it gave before.\n"
    "  -o FILE             write to FILE instead of standard output\n"
    "  --truth FILE        write to FILE one line per event: the line number of its first\n"
    "                      data line (CR, LF and CR LF each end a line) and its true time\n"
    "                      since the first event in ns\n"
    "  --help              show this text\n";

// Every argument error ends here. It prints the message with a pointer to --help and exits with
// status 2, which keeps usage errors apart from the status 1 main returns when a file cannot be
// opened or written. Because the function is noreturn, callers need no return after calling it.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "velk-loggen: %s (see --help)\n", message.c_str());
    std::exit(2);
}

// Accepts only plain decimal digits: no sign, no spaces and no empty string. Leading zeros are
// allowed as long as the text is at most 20 characters, since UINT64_MAX has 20 digits. On failure
// `out` is left as it was.
bool ParseU64(const std::string& s, std::uint64_t& out) {
    if (s.empty() || s.size() > 20)
        return false;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Rejects the digit if v * 10 + d would pass UINT64_MAX, testing before the multiply so
        // nothing wraps. For "18446744073709551615", the last step has v = 1844674407370955161 and
        // d = 5, and (MAX - 5) / 10 equals v, so it passes. With a final 6 the bound is
        // 1844674407370955160, so v is larger and the parse fails.
        if (v > (UINT64_MAX - d) / 10)
            return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

// Parses a whole string as a finite double. strtod skips leading whitespace but anything left
// after the number fails the check. "inf" and "nan" parse but are then rejected by isfinite. The
// program never calls setlocale, so it stays in the C locale and '.' is the decimal point.
bool ParseDouble(const std::string& s, double& out) {
    // This check is needed because strtod on "" returns 0 with `end` on the terminating null,
    // which would otherwise pass as a valid 0.
    if (s.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno only when something goes wrong, so errno is cleared first. Without that, a
    // stale value would reject good input. Out-of-range input such as "1e999" reports ERANGE and
    // fails.
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// Both bounds are inclusive. Any parse or range failure exits through Fail and quotes the value
// exactly as typed.
std::uint64_t CountArg(const std::string& name, const std::string& value, std::uint64_t lo,
                       std::uint64_t hi) {
    std::uint64_t v = 0;
    if (!ParseU64(value, v) || v < lo || v > hi) {
        Fail("bad value for " + name + ": '" + value + "'");
    }
    return v;
}

// NaN never reaches the comparisons because ParseDouble rejects it. This means the lo and hi test
// is a real inclusive range check.
double RealArg(const std::string& name, const std::string& value, double lo, double hi) {
    double v = 0;
    if (!ParseDouble(value, v) || v < lo || v > hi) {
        Fail("bad value for " + name + ": '" + value + "'");
    }
    return v;
}

// "A,B,..." with exactly `count` numbers, each in [lo, hi].
template <std::size_t N>
void RealListArg(const std::string& name, const std::string& value, double lo, double hi,
                 double (&out)[N]) {
    // Walks the N fields from left to right. Each field except the last must be followed by a
    // comma, and the last must have none. For "1013,8" with N = 2, the first field is "1013" and
    // `from` becomes 5, then the rest, "8", is the second field. "1" fails at the first field,
    // "1,2,3" fails at the second, and an empty field such as "1,,2" fails in RealArg.
    std::size_t from = 0;
    for (std::size_t k = 0; k < N; ++k) {
        const std::size_t comma = value.find(',', from);
        const bool last = k + 1 == N;
        if (last != (comma == std::string::npos))
            Fail("bad value for " + name + ": '" + value + "' (" + std::to_string(N) +
                 " numbers separated by commas)");
        out[k] = RealArg(name, value.substr(from, last ? std::string::npos : comma - from), lo, hi);
        // After the last field `comma` is npos, so `from` wraps to 0. The loop ends right there
        // and never reads it.
        from = comma + 1;
    }
}

// Four comma-separated ns, -100 to 100 each.
std::array<double, 4> OffsetsArg(const std::string& name, const std::string& value) {
    // Follows the same field walk as RealListArg but fixed to four values in -100 to 100 ns. Every
    // failure gives one message that shows the expected A,B,C,D form.
    std::array<double, 4> offsets{};
    std::size_t start = 0;
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        const std::size_t comma = value.find(',', start);
        if ((comma == std::string::npos) != (k + 1 == offsets.size()))
            Fail("bad value for " + name + ": '" + value + "' (four ns: A,B,C,D)");
        // For the last field `comma` is npos, so `comma - start` is a huge length and substr takes
        // the rest of the string.
        const std::string field = value.substr(start, comma - start);
        if (!ParseDouble(field, offsets[k]) || offsets[k] < -100.0 || offsets[k] > 100.0)
            Fail("bad value for " + name + ": '" + value + "' (four ns: A,B,C,D)");
        start = comma + 1;
    }
    return offsets;
}

}  // namespace

// Parses the arguments into Options, opens the output files and runs Generate once. It exits with
// 0 after success or --help, 2 for a bad argument (through Fail), and 1 when a file cannot be
// opened or a write, flush or close fails.
int main(int argc, char** argv) {
    velk::loggen::Options opt;
    // An empty outPath means standard output, and an empty truthPath means no truth file. Both -o
    // and --truth reject an empty name, so these values can only mean "not given".
    std::string outPath;
    std::string truthPath;
    // Records whether --events was given explicitly, so the clash with --lines can be detected
    // after the loop whatever their order.
    bool haveEvents = false;
    std::string lineEndOption;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inlineValue = false;
        // Only long options split at '='. "--seed=5" becomes arg "--seed" with value "5". "-o=x"
        // is not split and falls through to the unknown-option error.
        if (arg.rfind("--", 0) == 0) {
            const std::size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.resize(eq);
                inlineValue = true;
            }
        }
        // An inline value wins. Otherwise the next argument is consumed by advancing i, whatever
        // it looks like. So "--seed --faults" takes "--faults" as the seed and fails in CountArg
        // rather than treating it as a flag.
        auto takeValue = [&]() -> std::string {
            if (inlineValue)
                return value;
            if (i + 1 >= argc)
                Fail("missing value for " + arg);
            return argv[++i];
        };
        // Called by flags that take no value, so that "--faults=1" is rejected instead of being
        // quietly ignored.
        auto noValue = [&]() {
            if (inlineValue)
                Fail("option " + arg + " takes no value");
        };

        // Help is printed to stdout and the program exits at once. Options before it have already
        // been checked, but options after it are never looked at.
        if (arg == "--help" || arg == "-h") {
            noValue();
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--events") {
            // Zero events is accepted. The upper bound is 10^12, below the 64-bit limit.
            opt.events = CountArg(arg, takeValue(), 0, 1'000'000'000'000ull);
            haveEvents = true;
        } else if (arg == "--lines") {
            opt.lines = CountArg(arg, takeValue(), 0, 1'000'000'000'000ull);
            opt.byLines = true;
        } else if (arg == "--seed") {
            opt.seed = CountArg(arg, takeValue(), 0, UINT64_MAX);
        } else if (arg == "--faults") {
            noValue();
            opt.faults = true;
        } else if (arg == "--lf" || arg == "--crlf" || arg == "--cr") {
            noValue();
            // Repeating the same line-end option is allowed, but two different ones stop the
            // program.
            if (!lineEndOption.empty() && lineEndOption != arg) {
                Fail("options " + lineEndOption + " and " + arg + " exclude each other");
            }
            lineEndOption = arg;
            opt.eol = arg == "--lf" ? "\n" : arg == "--cr" ? "\r" : "\r\n";
        } else if (arg == "--gate") {
            // The value fits in 32 bits because the upper bound is 1,000,000.
            opt.gateNs = static_cast<std::uint32_t>(CountArg(arg, takeValue(), 40, 1'000'000));
        } else if (arg == "--rate") {
            opt.rateHz = RealArg(arg, takeValue(), 0.001, 100000.0);
        } else if (arg == "--decay-fraction") {
            opt.decayFraction = RealArg(arg, takeValue(), 0.0, 1.0);
        } else if (arg == "--lifetime-ns") {
            opt.lifetimeNs = RealArg(arg, takeValue(), 1.0, 1'000'000.0);
        } else if (arg == "--quirks") {
            // A bare --quirks selects kAllQuirks. A list replaces that set only when it is joined
            // with '='. "--quirks firmware" never calls takeValue, so "firmware" is then parsed as
            // its own argument and fails as an unknown option.
            opt.quirks = velk::loggen::kAllQuirks;
            if (inlineValue) {
                std::string unknown;
                const std::optional<unsigned> quirks = velk::loggen::ParseQuirks(value, &unknown);
                // When parsing fails, the offending name comes back through `unknown` and is shown
                // together with the list of known names.
                if (!quirks) {
                    Fail("unknown quirk '" + unknown +
                         "' in --quirks; known: " + velk::loggen::QuirkNames());
                }
                opt.quirks = *quirks;
            }
        } else if (arg == "--channel-offsets") {
            opt.channelOffsetsNs = OffsetsArg(arg, takeValue());
        } else if (arg == "--spacing") {
            opt.spacingCm = RealArg(arg, takeValue(), 0.0, 1000.0);
        } else if (arg == "--muon-speed") {
            opt.muonSpeed = RealArg(arg, takeValue(), 0.05, 1.0);
        } else if (arg == "--up-fraction") {
            opt.upFraction = RealArg(arg, takeValue(), 0.0, 1.0);
        } else if (arg == "--time-jitter") {
            opt.timeJitterNs = RealArg(arg, takeValue(), 0.0, 20.0);
        } else if (arg == "--no-gate-line") {
            noValue();
            opt.noGateLine = true;
        } else if (arg == "--clock-hz") {
            opt.clockHz =
                static_cast<std::uint32_t>(CountArg(arg, takeValue(), 1'000'000, 200'000'000));
        } else if (arg == "--status-minutes") {
            opt.statusMinutes = static_cast<std::uint32_t>(CountArg(arg, takeValue(), 1, 1440));
        } else if (arg == "--pressure-wave") {
            double wave[2];
            // The wide bounds here only make RealListArg check the syntax. The real limits differ
            // between mean and amplitude, so they are tested per field on the next line.
            RealListArg(arg, takeValue(), -100000.0, 100000.0, wave);
            if (wave[0] < 100 || wave[0] > 1500 || wave[1] < 0 || wave[1] > 100)
                Fail("bad value for " + arg + ": mean 100 to 1500 mbar, amplitude 0 to 100");
            opt.weather.pressureMeanMbar = wave[0];
            opt.weather.pressureAmplitudeMbar = wave[1];
        } else if (arg == "--pressure-coefficient") {
            opt.weather.pressureCoefficient = RealArg(arg, takeValue(), -0.1, 0.1);
        } else if (arg == "--temperature-wave") {
            double wave[2];
            // Temperature uses the same two-step check as pressure: the syntax is checked first,
            // then the separate limits for mean and amplitude.
            RealListArg(arg, takeValue(), -100000.0, 100000.0, wave);
            if (wave[0] < -50 || wave[0] > 60 || wave[1] < 0 || wave[1] > 20)
                Fail("bad value for " + arg + ": mean -50 to 60 degC, amplitude 0 to 20");
            opt.weather.temperatureMeanC = wave[0];
            opt.weather.temperatureAmplitudeC = wave[1];
        } else if (arg == "--singles") {
            double singles[4];
            RealListArg(arg, takeValue(), 0.0, 1'000'000.0, singles);
            // The four parsed rates are copied one by one into the options.
            for (std::size_t c = 0; c < 4; ++c)
                opt.singlesHz[c] = singles[c];
        } else if (arg == "--truth") {
            truthPath = takeValue();
            if (truthPath.empty())
                Fail("empty file name for --truth");
        } else if (arg == "-o") {
            // If -o or --truth is given more than once, the last name wins.
            outPath = takeValue();
            if (outPath.empty())
                Fail("empty file name for -o");
        } else {
            // Quotes argv[i] rather than arg, because arg was cut at '=' and the message should
            // show what the user actually typed.
            Fail("unknown option '" + std::string(argv[i]) + "'");
        }
    }
    if (haveEvents && opt.byLines)
        Fail("options --events and --lines exclude each other");

    // Compares the names as typed, so that both streams are not opened onto one path.
    if (!truthPath.empty() && truthPath == outPath)
        Fail("-o and --truth name the same file");
    std::FILE* out = stdout;
    if (!outPath.empty()) {
        // Binary mode, so the line ends chosen by --lf, --cr or --crlf reach the file without
        // text-mode translation.
        out = std::fopen(outPath.c_str(), "wb");
        if (out == nullptr) {
            std::fprintf(stderr, "velk-loggen: cannot write %s: %s\n", outPath.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    if (!truthPath.empty()) {
        // The truth stream travels inside the options to Generate, which writes the per-event
        // lines into it.
        opt.truth = std::fopen(truthPath.c_str(), "wb");
        if (opt.truth == nullptr) {
            std::fprintf(stderr, "velk-loggen: cannot write %s: %s\n", truthPath.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    bool ok = velk::loggen::Generate(opt, out);
    // The truth file is closed here. A failure to close counts as a write failure, since buffered
    // data may only be written at that point.
    if (opt.truth != nullptr && std::fclose(opt.truth) != 0)
        ok = false;
    // Flush and close are placed to the left of `&& ok` so they still run when ok is already
    // false. Flushing stdout as well makes a late write error, such as a full disk, show up in the
    // exit status.
    ok = std::fflush(out) == 0 && ok;
    if (out != stdout)
        ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        // Names the output file and the truth file only when each was given, so writing to stdout
        // with no truth file prints just "write failed".
        std::fprintf(stderr, "velk-loggen: write failed%s%s%s%s\n", outPath.empty() ? "" : " to ",
                     outPath.c_str(), truthPath.empty() ? "" : " or to ", truthPath.c_str());
        return 1;
    }
    return 0;
}
