#include "PlotImages.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace velk {

namespace {

namespace fs = std::filesystem;

// Beside the program in a build tree; in the library folder once installed.
std::vector<fs::path> ModuleCandidates() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    const fs::path dir = program.parent_path();
    return {dir / kPlotModuleName, dir / VELK_PLOT_MODULE_RELDIR / kPlotModuleName};
}

WritePlotImagesFunction LoadModule(std::string& error) {
    std::string tried;
    for (const fs::path& candidate : ModuleCandidates()) {
        std::error_code ec;
        if (!fs::exists(candidate, ec))
            continue;
        // Kept loaded to the end of the program: the toolkit it brings in does not
        // expect to be unloaded.
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = dlerror();
            error = "Cannot load the plot module \"" + candidate.string() +
                    "\": " + (why ? why : "unknown error") + ".";
            return nullptr;
        }
        void* symbol = dlsym(module, kPlotModuleSymbol);
        if (symbol == nullptr) {
            error = "The plot module \"" + candidate.string() + "\" does not draw plots.";
            return nullptr;
        }
        return reinterpret_cast<WritePlotImagesFunction>(symbol);
    }
    error = std::string("Cannot draw the plot images: the plot module ") + kPlotModuleName +
            " is not installed beside velk-batch (it is built with the windows).";
    return nullptr;
}

}  // namespace

bool WritePlotImages(const PlotImageRequest& request, std::string& error) {
    static std::string loadError;
    static const WritePlotImagesFunction write = LoadModule(loadError);
    if (write == nullptr) {
        error = loadError;
        return false;
    }
    return write(request, error);
}

}  // namespace velk
