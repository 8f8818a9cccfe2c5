// The output's system calls on Windows, where opening never waits for a reader.
#include <filesystem>

#include "OutputFile.h"

namespace velk {

std::FILE* OutputFile::OpenForWriting(const std::string& path, const std::function<bool()>&) {
    std::FILE* file = _wfopen(std::filesystem::u8path(path).c_str(), L"wb");
    // The buffer of OutputFile is the only one: each chunk goes to the system in
    // one write.
    if (file != nullptr)
        std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

}  // namespace velk
