#pragma once

#include <string>

namespace velk {

// What `--version` prints: "velk-batch 0.1.0" and a newline.
std::string VersionText(const std::string& program);

}  // namespace velk
