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

// OutputPathConflict, and also the events CSV against the input and the other
// outputs. An empty `csv` is unused.
std::string OutputPathConflict(const std::string& input, const std::string& events,
                               const std::string& lifetimes, const std::string& csv);

// The files of a run, which nothing saved afterwards may replace. Empty paths are
// unused (an output not written).
struct RunFiles {
    std::string input;
    std::string events;
    std::string lifetimes;
    std::string csv;
};

// Which file of the run a path names.
enum class RunFileRole { None, Input, Events, Lifetimes, Csv };

// The file of `run` that `path` names, however either is spelled (see SameFile);
// the input first, so that an output named as the input reads as the input.
RunFileRole RunFileOf(const std::string& path, const RunFiles& run);

}  // namespace velk
