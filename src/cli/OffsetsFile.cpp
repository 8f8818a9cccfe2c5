/*
 * Loads and saves the per-channel time offsets. Loading reads the whole file first, then hands the
 * text to ReadOffsetsText, so a file that cannot be read is told apart from text that is refused.
 * Saving checks that every channel after the first has a finite offset before the text goes to
 * WriteTextFile.
 */
#include "OffsetsFile.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/PlotData.h"
#include "batch/StudyOptionCheck.h"

namespace velk {

namespace {

bool ReadSmallFile(const std::string& path, std::string& text, std::string& error) {
    const std::filesystem::path file = std::filesystem::u8path(path);
    std::error_code ec;
    // A folder gets its own sentence here, before the open.
    if (std::filesystem::is_directory(file, ec)) {
        error = "Cannot read the offsets file \"" + path + "\": it is a folder.";
        return false;
    }
    // Cleared so that a failed open that sets no errno gives a sentence with no reason, not a
    // stale one.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "Cannot read the offsets file \"" + path + "\"" +
                (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) + ".";
        return false;
    }
    std::ostringstream bytes;
    // Binary mode keeps the bytes unchanged, with no newline translation.
    bytes << in.rdbuf();
    text = bytes.str();
    return true;
}

}  // namespace

bool LoadOffsetsFile(const std::string& path, TofOptions& tof, std::string& error,
                     bool& unreadable) {
    std::string text;
    // A false result with `unreadable` still false means the file was read but its text was
    // refused.
    unreadable = !ReadSmallFile(path, text, error);
    if (unreadable)
        return false;
    // An empty result means the text was accepted; otherwise it holds the sentence for `error`.
    const auto refused = ReadOffsetsText(path, text, tof);
    if (refused)
        error = *refused;
    return !refused;
}

bool SaveOffsetsFile(const std::string& path, const TofStudy& study, std::string& error) {
    // Starts at index 1 because channel 1 is the reference. The message numbers from 1, so index 1
    // is reported as channel 2.
    for (std::size_t k = 1; k < study.offsetsNs.size(); ++k) {
        if (!std::isfinite(study.offsetsNs[k])) {
            error = "No offsets were saved to \"" + path + "\": channel " + std::to_string(k + 1) +
                    " never rose together with channel 1.";
            return false;
        }
    }
    return WriteTextFile(path, OffsetsFileText(study.offsetsNs, study.offsetErrorsNs), error);
}

}  // namespace velk
