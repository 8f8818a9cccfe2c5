#include "StudyOptionCheck.h"

#include <cstdlib>

namespace velk {

namespace {

// The longest flux interval: a day, so that a run of days still gives a few points.
constexpr std::int64_t kMaxFluxMinutes = 24 * 60;
constexpr double kWidestStack = 10000;
// Nothing near this size is an offsets file; the limit keeps a wrong choice (a
// whole log) from being read into memory.
constexpr std::size_t kLargestOffsetsFile = 1 << 16;

}  // namespace

std::optional<std::string> ReadFluxInterval(const std::string& shown, const std::string& value,
                                            std::int64_t& seconds) {
    if (value == "status") {
        seconds = 0;
        return std::nullopt;
    }
    const bool digits = !value.empty() && value.size() <= 4 &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    const std::int64_t minutes = digits ? std::stoll(value) : 0;
    if (minutes < 1 || minutes > kMaxFluxMinutes)
        return shown + " takes whole minutes from 1 to " + std::to_string(kMaxFluxMinutes) +
               " or \"status\", not \"" + value + "\"";
    seconds = minutes * 60;
    return std::nullopt;
}

std::optional<std::string> ReadSpacing(const std::string& shown, const std::string& value,
                                       double& cm) {
    char* end = nullptr;
    const double read = std::strtod(value.c_str(), &end);
    if (value.empty() || end != value.c_str() + value.size() || !(read > 0) || read > kWidestStack)
        return shown + " needs the paddles' distance in cm, more than 0 and at most 10000, not \"" +
               value + "\"";
    cm = read;
    return std::nullopt;
}

std::optional<std::string> ReadOffsetsText(const std::string& path, const std::string& text,
                                           TofOptions& tof) {
    ChannelOffsets offsets{}, errors{};
    std::string why;
    if (text.size() > kLargestOffsetsFile) {
        why = "It is far too long.";
    } else if (ParseOffsetsFile(text, offsets, errors, why)) {
        tof.offsets = offsets;
        tof.offsetErrors = errors;
        return std::nullopt;
    }
    return "\"" + path + "\" is not an offsets file. " + why +
           " Save one with --save-offsets from a run with the paddles together.";
}

}  // namespace velk
