#pragma once

#include <string>

namespace velk {

// True when both paths name the same file, however they are spelled (a link,
// "./", ".."), including a file that does not exist yet.
bool SameFile(const std::string& a, const std::string& b);

// Message naming the conflict when an output would overwrite the input or the
// other output; empty when the paths are safe. Empty output paths are unused.
std::string OutputPathConflict(const std::string& input, const std::string& events,
                               const std::string& lifetimes);

}  // namespace velk
