#pragma once

#include <string>

namespace velk {

// Asks the system to put a file's written bytes on the disk (fsync, or _commit on
// Windows). A file that cannot be synced by its nature (a device such as the null
// device) counts as synced. False, with the reason in `error`, on a real failure.
bool SyncToDisk(int fileDescriptor, std::string& error);

}  // namespace velk
