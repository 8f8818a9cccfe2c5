// Loading a module on POSIX systems.
#include "ModuleLoader.h"

#include <system_error>

#include <dlfcn.h>

namespace velk {

// Linux names the running program through the /proc/self/exe link; where it cannot be read, the
// error code gives an empty path instead of an exception.
std::filesystem::path RunningProgramFile() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : program;
}

std::string ModuleFileName(const std::string& stem) {
    return stem + ".so";
}

void* LoadModule(const std::filesystem::path& file, std::string& why) {
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at its first
    // call; RTLD_LOCAL keeps the module's symbols out of later lookups.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = dlerror();
        why = reason ? reason : "unknown error";
    }
    return module;
}

void* ModuleSymbol(void* module, const char* name) {
    return dlsym(module, name);
}

}  // namespace velk
