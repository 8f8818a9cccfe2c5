#pragma once

// The system's calls for loading a module at run time, in one source file per
// platform (ModuleLoader_posix.cpp, ModuleLoader_windows.cpp).

#include <filesystem>
#include <string>

namespace velk {

// The running program's own file; empty when the system does not tell.
std::filesystem::path RunningProgramFile();

// The file name of the module `stem` as this system names modules: "<stem>.so".
std::string ModuleFileName(const std::string& stem);

// Loads the module, which stays loaded to the end of the program. Null, with the
// system's reason in `why`, when it cannot be loaded.
void* LoadModule(const std::filesystem::path& file, std::string& why);

// The address of an exported function of a loaded module; null when it has none.
void* ModuleSymbol(void* module, const char* name);

}  // namespace velk
