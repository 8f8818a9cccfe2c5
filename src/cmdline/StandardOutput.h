#pragma once

#include <string>

namespace velk {

// True when the standard output goes to a regular file and `path` names that same
// file, so that writing `path` would mix with the report. A terminal, a pipe or
// /dev/null as the standard output is shared harmlessly and never counts.
bool IsStandardOutputFile(const std::string& path);

}  // namespace velk
