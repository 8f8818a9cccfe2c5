/*
 * Asks the system to write a descriptor's data to the disk. EINVAL and EROFS count as success,
 * because such files cannot be synced; errno is read only after a failed call.
 */
#include "FileSync.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace velk {

bool SyncToDisk(int fileDescriptor, std::string& error) {
#ifdef _WIN32
    const int result = _commit(fileDescriptor);
#else
    const int result = fsync(fileDescriptor);
#endif
    if (result == 0 || errno == EINVAL || errno == EROFS)
        return true;
    error = std::strerror(errno);
    return false;
}

}  // namespace velk
