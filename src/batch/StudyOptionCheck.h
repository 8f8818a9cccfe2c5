#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "analysis/TimeOfFlight.h"

namespace velk {

// The options of velk-batch's studies, read as its command line reads them, so
// that the browser edition refuses a value in the same words. Each reads `value`
// into its target and returns nothing, or leaves the target as it was and returns
// why the value is refused, naming the option as `shown` ("--spacing").

// The flux study's intervals: "status" (0) or whole minutes from 1 to 1440, as seconds.
std::optional<std::string> ReadFluxInterval(const std::string& shown, const std::string& value,
                                            std::int64_t& seconds);
// The distance between stacked paddles: more than 0 and at most 10000 cm.
std::optional<std::string> ReadSpacing(const std::string& shown, const std::string& value,
                                       double& cm);
// The text of an offsets file named `path` (for the message): its offsets and their
// errors into `tof`, or the sentence that says why it is not an offsets file.
std::optional<std::string> ReadOffsetsText(const std::string& path, const std::string& text,
                                           TofOptions& tof);

}  // namespace velk
