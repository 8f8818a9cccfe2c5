/*
 * Tells whether path and standard output are the same disk file. It compares their volume serial
 * number and file index, which identify one file whichever path or link reaches it.
 */
#include <windows.h>

#include <filesystem>

#include "StandardOutput.h"

namespace velk {

namespace {

bool FileIdentity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
    // Only disk files count: a console or pipe handle, or a missing one, gives false.
    return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
           GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info);
}

}  // namespace

bool IsStandardOutputFile(const std::string& path) {
    BY_HANDLE_FILE_INFORMATION output;
    if (!FileIdentity(GetStdHandle(STD_OUTPUT_HANDLE), output))
        return false;
    // Opened with no access rights and full sharing, only to read its identity without getting in
    // the way of writers; backup semantics lets a folder be opened as well.
    const HANDLE named = CreateFileW(std::filesystem::u8path(path).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = FileIdentity(named, info);
    // Closed whether or not its identity could be read.
    if (named != INVALID_HANDLE_VALUE)
        CloseHandle(named);
    return known && info.dwVolumeSerialNumber == output.dwVolumeSerialNumber &&
           info.nFileIndexHigh == output.nFileIndexHigh &&
           info.nFileIndexLow == output.nFileIndexLow;
}

}  // namespace velk
