/*
 * Finds the plot-drawing module on disk, loads it, and looks up its exported drawing function,
 * which DrawPlotImages then forwards each request to. The module is searched for first beside the
 * running program, then in a fixed subfolder of that directory.
 */
#include "PlotImages.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "ModuleLoader.h"

namespace velk {

namespace {

namespace fs = std::filesystem;

// Beside the program in a build tree; in the library folder once installed.
std::vector<fs::path> ModuleCandidates() {
    const fs::path program = RunningProgramFile();
    // With no known program path there is nothing to search, so loading ends in the "not
    // installed" error.
    if (program.empty())
        return {};
    const fs::path dir = program.parent_path();
    const fs::path name = fs::u8path(ModuleFileName(kPlotModuleStem));
    return {dir / name, dir / VELK_PLOT_MODULE_RELDIR / name};
}

DrawPlotImagesFunction LoadPlotModule(std::string& error) {
    std::string tried;
    // Only the first path that exists is tried: if it fails to load or lacks the symbol, the later
    // path is not tried.
    for (const fs::path& candidate : ModuleCandidates()) {
        std::error_code ec;
        if (!fs::exists(candidate, ec))
            continue;
        // Kept loaded to the end of the program: the toolkit it brings in does not
        // expect to be unloaded.
        std::string why;
        void* module = LoadModule(candidate, why);
        if (module == nullptr) {
            error = "Cannot load the plot module \"" + candidate.string() + "\": " + why + ".";
            return nullptr;
        }
        void* symbol = ModuleSymbol(module, kPlotModuleSymbol);
        if (symbol == nullptr) {
            error = "The plot module \"" + candidate.string() + "\" does not draw plots.";
            return nullptr;
        }
        return reinterpret_cast<DrawPlotImagesFunction>(symbol);
    }
    error = "Cannot draw the plot images: the plot module " + ModuleFileName(kPlotModuleStem) +
            " is not installed beside velk-batch (it is built with the windows).";
    return nullptr;
}

}  // namespace

bool DrawPlotImages(const PlotImageRequest& request, std::vector<std::string>& images,
                    std::string& error) {
    static std::string loadError;
    // Initialised once on the first call. Later calls reuse the same pointer or the same error
    // without trying to load again.
    static const DrawPlotImagesFunction draw = LoadPlotModule(loadError);
    if (draw == nullptr) {
        error = loadError;
        return false;
    }
    return draw(request, images, error);
}

}  // namespace velk
