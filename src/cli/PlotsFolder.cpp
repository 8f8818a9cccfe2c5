/*
 * Plans and writes the plots folder. files() fixes the order of the outputs: one CSV per plot
 * kind, runs.csv when asked, then one PNG per kind. conflict() refuses a folder whose files, or
 * whose folders still to be made, are run files. check(), run first, finds the nearest existing
 * folder and probes it for writing, storing existing_ and existed_. folderReady() and write() rely
 * on that stored state later, then make the folder and write tables before images, naming every
 * file left unwritten.
 */
#include "PlotsFolder.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

#include "analysis/PlotData.h"
#include "analysis/PlotImages.h"

namespace velk {

namespace {

namespace fs = std::filesystem;

// The nearest folder that exists on the way to `path`, or what stands in its way.
fs::path NearestExisting(const fs::path& path) {
    std::error_code ec;
    // Made absolute so the walk can end at a root. If that fails the path is walked as given and
    // stops once its relative part is empty. Example: "/tmp/a/b" with only /tmp present gives
    // "/tmp".
    fs::path p = fs::absolute(path, ec);
    if (ec)
        p = path;
    while (p.has_relative_path() && !fs::exists(p, ec))
        p = p.parent_path();
    return p;
}

const char* RoleName(RunFileRole role) {
    switch (role) {
        case RunFileRole::Input:
            return "the input file";
        case RunFileRole::Events:
            return "the events file";
        case RunFileRole::Lifetimes:
            return "the lifetimes file";
        case RunFileRole::Csv:
            return "the events CSV";
        case RunFileRole::None:
            break;
    }
    // Callers use this only for roles other than None.
    return "";
}

// True when a file can be made in `folder`: one is, and removed again.
bool TakesFiles(const fs::path& folder, std::string& reason) {
    // A random name keeps the probe from landing on an existing file's name.
    std::random_device random;
    const fs::path probe = folder / (".velk-batch-" + std::to_string(random()) + ".part");
    errno = 0;
    const bool written = static_cast<bool>(std::ofstream(probe, std::ios::binary));
    // Taken before remove(), which may change errno.
    const int why = errno;
    std::error_code ec;
    fs::remove(probe, ec);
    if (!written && why != 0)
        reason = std::string(": ") + std::strerror(why);
    return written;
}

// "a", "a and b", "a, b and c".
std::string InWords(const std::vector<std::string>& names) {
    std::string out;
    // Example: {"x","y","z"} gives "x, y and z"; an empty list gives "".
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

}  // namespace

// write() and notWritten() index into this order, so tables come first, then images.
std::vector<std::string> PlotsFolder::files() const {
    std::vector<std::string> files;
    for (const char* suffix : {".csv", ".png"}) {
        for (PlotKind kind : kPlotKinds)
            files.push_back((fs::u8path(dir_) / PlotFileStem(kind)).string() + suffix);
        if (runsTable_ && std::string(suffix) == ".csv")
            files.push_back((fs::u8path(dir_) / "runs.csv").string());
    }
    return files;
}

std::string PlotsFolder::conflict(const RunFiles& run) const {
    for (const std::string& file : files()) {
        const RunFileRole role = RunFileOf(file, run);
        if (role == RunFileRole::Input)
            return "The plot file \"" + file + "\" is the input file; choose another folder.";
        if (role != RunFileRole::None)
            return "The plot file \"" + file + "\" is an output file; choose another folder.";
    }
    // The folders still to be made: an output there would be made as a file first.
    std::error_code ec;
    // Walks up from dir_ through each folder that does not exist yet, stopping at the first one
    // that exists.
    for (fs::path folder = fs::u8path(dir_); !folder.empty() && !fs::exists(folder, ec);
         folder = folder.parent_path()) {
        const RunFileRole role = RunFileOf(folder.string(), run);
        if (role == RunFileRole::None)
            continue;
        // Names dir_ itself differently from an ancestor of it.
        if (folder == fs::u8path(dir_))
            return "The plots folder \"" + dir_ + "\" is " + RoleName(role) +
                   "; choose another folder.";
        return "The plots folder \"" + dir_ + "\" would lie under " + RoleName(role) + " \"" +
               folder.string() + "\"; choose another folder.";
    }
    return {};
}

bool PlotsFolder::check(std::string& error) {
    existing_ = NearestExisting(fs::u8path(dir_));
    std::error_code ec;
    if (!fs::is_directory(existing_, ec)) {
        error = "The plots cannot go to \"" + dir_ + "\": \"" + existing_.string() +
                "\" is not a folder.";
        return false;
    }
    // Decides later whether a removal is reported as dir_ or as its nearest existing ancestor.
    existed_ = fs::is_directory(fs::u8path(dir_), ec);
    std::string reason;
    if (!TakesFiles(existing_, reason)) {
        error = "The plots cannot go to \"" + dir_ + "\": the folder \"" + existing_.string() +
                "\" cannot be written" + reason + ".";
        return false;
    }
    for (const std::string& file : files()) {
        // A folder at a file's path would make its write fail after the run, so it is refused now.
        if (fs::is_directory(fs::u8path(file), ec)) {
            error = "Cannot write \"" + file + "\": it is a folder.";
            return false;
        }
    }
    return true;
}

bool PlotsFolder::folderReady(std::string& error) const {
    std::error_code ec;
    // A folder removed since check() is not made again.
    if (!fs::is_directory(existing_, ec)) {
        const std::string gone = existed_ ? dir_ : existing_.string();
        error = "The folder \"" + gone + "\" was removed during the run; it is not made again." +
                notWritten(0);
        return false;
    }
    // Makes only the missing folders; an existing dir_ is no error.
    fs::create_directories(fs::u8path(dir_), ec);
    if (ec) {
        error = "Cannot make the folder \"" + dir_ + "\": " + ec.message() + "." + notWritten(0);
        return false;
    }
    return true;
}

std::string PlotsFolder::notWritten(std::size_t first) const {
    std::vector<std::string> names;
    const std::vector<std::string> all = files();
    // Example: with four files and first = 2, this gives "c.png and d.png were not written".
    for (std::size_t i = first; i < all.size(); ++i)
        names.push_back(fs::u8path(all[i]).filename().string());
    return " The plots in \"" + dir_ + "\" are incomplete: " + InWords(names) +
           (names.size() == 1 ? " was" : " were") + " not written.";
}

bool PlotsFolder::writeFiles(const std::vector<std::string>& contents, std::size_t first,
                             std::string& error) const {
    const std::vector<std::string> all = files();
    for (std::size_t i = 0; i < contents.size(); ++i) {
        // contents[i] goes to position first + i. On failure, the failing file and every later one
        // are named.
        if (!WriteTextFile(all[first + i], contents[i], error)) {
            error += notWritten(first + i);
            return false;
        }
    }
    return true;
}

bool PlotsFolder::write(const RunSummaries& summaries, const LifetimeFitResult& fit,
                        const PlotStudies& studies, std::string& error) const {
    std::vector<std::string> tables;
    for (PlotKind kind : kPlotKinds)
        tables.push_back(TableCsv(MakePlotTable(kind, summaries, fit, studies)));
    return write(tables, {&summaries, &fit, studies}, error);
}

// Images are drawn only after all tables are written. A drawing failure names the files from the
// first image on.
bool PlotsFolder::write(const std::vector<std::string>& tables, const PlotImageRequest& request,
                        std::string& error) const {
    if (!folderReady(error))
        return false;
    if (!writeFiles(tables, 0, error))
        return false;
    std::vector<std::string> images;
    if (!DrawPlotImages(request, images, error)) {
        error += notWritten(tables.size());
        return false;
    }
    return writeFiles(images, tables.size(), error);
}

}  // namespace velk
