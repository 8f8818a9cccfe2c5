/*
 * Compares the device and inode numbers of standard output and of path, which name one file
 * whatever path reaches it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "StandardOutput.h"

namespace velk {

bool IsStandardOutputFile(const std::string& path) {
    struct stat output;
    // If fstat fails or the output is not a regular file, the answer is false.
    if (fstat(STDOUT_FILENO, &output) != 0 || !S_ISREG(output.st_mode))
        return false;
    struct stat named;
    // A path that does not exist yet cannot be the output.
    if (stat(path.c_str(), &named) != 0)
        return false;
    return named.st_dev == output.st_dev && named.st_ino == output.st_ino;
}

}  // namespace velk
