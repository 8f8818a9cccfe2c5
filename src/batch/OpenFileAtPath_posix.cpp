/*
 * Compares the device and inode behind the open descriptor with those the path names; a stat
 * failure counts as present unless the name is gone.
 */
#include <sys/stat.h>

#include <cerrno>

#include "OpenFileAtPath.h"

namespace velk {

bool OpenFileAtPath(std::FILE* file, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    if (::fstat(::fileno(file), &opened) != 0)
        return true;
    if (::stat(path.c_str(), &named) != 0)
        return errno != ENOENT && errno != ENOTDIR;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace velk
