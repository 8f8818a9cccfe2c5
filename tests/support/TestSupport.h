#pragma once

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

// Builds a 72-column data line from its words.
inline std::string DataLine(const std::string& clock, const std::string& edges,
                            const std::string& pps = "00000000",
                            const std::string& time = "120000.000",
                            const std::string& date = "010120", char gps = 'A', char timing = '0',
                            const std::string& sats = "07", const std::string& delay = "+0084") {
    return clock + " " + edges + " " + pps + " " + time + " " + date + " " + gps + " " + sats +
           " " + timing + " " + delay;
}

}  // namespace velk::test
