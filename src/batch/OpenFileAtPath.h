#pragma once

#include <cstdio>
#include <string>

namespace velk {

// True while `path` still names the file open as `file`: false once the file was
// removed, or another file took its name, as when its folder was deleted during a
// run. What is written to such a file is lost when it is closed.
bool OpenFileAtPath(std::FILE* file, const std::string& path);

}  // namespace velk
