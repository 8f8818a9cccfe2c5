#pragma once

#include <string>

#include "analysis/TimeOfFlight.h"

namespace velk {

// Reads the offsets file at `path` into `tof` (its offsets and their errors).
// False, with a sentence in `error`: `unreadable` tells a file that could not be
// read (a file error) from one that is not an offsets file (the user's mistake).
bool LoadOffsetsFile(const std::string& path, TofOptions& tof, std::string& error,
                     bool& unreadable);

// Writes the offsets that `study` measured to `path`. False, with a sentence in
// `error`, when a channel has none or the file cannot be written.
bool SaveOffsetsFile(const std::string& path, const TofStudy& study, std::string& error);

}  // namespace velk
