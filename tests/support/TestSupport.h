#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/AnalysisState.h"
#include "engine/RecordReader.h"
#include "engine/RecordStepper.h"

namespace velk::test {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::filesystem::path GoldenDir() {
    return std::filesystem::path(VELK_TEST_DATA) / "golden";
}

// A reference file by its name, e.g. "sample-crlf.txt".
inline std::string GoldenFile(const std::string& name) {
    return (GoldenDir() / name).string();
}

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempDir {
  public:
    TempDir() {
        static int serial = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("velk-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Everything under a folder by relative path: files with their bytes, links with
// their targets, folders as "(folder)".
using FolderListing = std::map<std::string, std::string>;

inline FolderListing ListFolder(const std::filesystem::path& folder) {
    FolderListing listing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        if (entry.is_symlink())
            listing[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            listing[name] = ReadFile(entry.path());
        else
            listing[name] = "(folder)";
    }
    return listing;
}

// The entries that differ between two listings, added or removed ones included, sorted.
inline std::vector<std::string> ChangedEntries(const FolderListing& before,
                                               const FolderListing& after) {
    std::vector<std::string> changed;
    for (const auto& [name, content] : after) {
        const auto old = before.find(name);
        if (old == before.end() || old->second != content)
            changed.push_back(name);
    }
    for (const auto& [name, content] : before) {
        if (after.count(name) == 0)
            changed.push_back(name);
    }
    std::sort(changed.begin(), changed.end());
    return changed;
}

// The engine over bytes held in memory, stepped like a pass without outputs.
struct MemoryPass {
    AnalysisState state;
    RecordReader reader;

    explicit MemoryPass(const std::string& bytes) {
        reader.openBytes(bytes);
        state.Input = &reader;
        BeginPass(state);
    }
    void step() { StepRecord(state); }
    void runToEnd() {
        while (!state.EndOfInput)
            StepRecord(state);
    }
};

}  // namespace velk::test
