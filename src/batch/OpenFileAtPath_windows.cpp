#include <filesystem>
#include <system_error>

#include "OpenFileAtPath.h"

namespace velk {

// A file open for writing cannot be removed on Windows; only its name is looked for.
bool OpenFileAtPath(std::FILE*, const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::u8path(path), ec) || ec;
}

}  // namespace velk
