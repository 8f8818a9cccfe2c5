// Loading a module on Windows.
#include "ModuleLoader.h"

#include <windows.h>

namespace velk {

std::filesystem::path RunningProgramFile() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(name.size());
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), size);
        if (length == 0)
            return {};
        // A length equal to the buffer size means the name was cut to fit, so only a shorter
        // length is the whole name; otherwise the buffer doubles and the call repeats, starting
        // from MAX_PATH.
        if (length < size) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);  // cut short: a longer path
    }
}

std::string ModuleFileName(const std::string& stem) {
    return stem + ".dll";
}

void* LoadModule(const std::filesystem::path& file, std::string& why) {
    const HMODULE module = LoadLibraryW(file.c_str());
    // Only the error number is reported, not the system's text for it.
    if (module == nullptr)
        why = "system error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}

void* ModuleSymbol(void* module, const char* name) {
    // A null module handle or a missing name gives null back to the caller.
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

}  // namespace velk
