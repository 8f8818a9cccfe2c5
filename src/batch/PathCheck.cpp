#include "PathCheck.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace velk {

namespace {

// The path with its existing part resolved; spelled out plainly when the system
// cannot resolve it (a loop of links), so that two such paths never compare
// equal by both coming out empty.
fs::path Resolved(const fs::path& path) {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : resolved;
}

// The path a file would be created at when `path` is opened for writing: links
// followed, also a link whose target does not exist yet, which the system
// creates through the link.
fs::path WhereWritten(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    fs::path p = Resolved(ec ? path : absolute);
    // A bound on the links followed, as the system has for a loop of links.
    for (int links = 0; links < 40; ++links) {
        if (!fs::is_symlink(fs::symlink_status(p, ec)))
            break;
        const fs::path target = fs::read_symlink(p, ec);
        if (ec)
            break;
        p = Resolved(target.is_absolute() ? target : p.parent_path() / target);
    }
    return p;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    const fs::path pa = fs::u8path(a);
    const fs::path pb = fs::u8path(b);
    if (fs::exists(pa, ec) && fs::exists(pb, ec)) {
        const bool same = fs::equivalent(pa, pb, ec);
        if (!ec)
            return same;
    }
    return WhereWritten(pa) == WhereWritten(pb);
}

std::string OutputPathConflict(const std::string& input, const std::string& events,
                               const std::string& lifetimes) {
    if (!events.empty() && SameFile(input, events))
        return "The events file \"" + events + "\" is the input file; choose another name.";
    if (!lifetimes.empty() && SameFile(input, lifetimes))
        return "The lifetimes file \"" + lifetimes + "\" is the input file; choose another name.";
    if (!events.empty() && !lifetimes.empty() && SameFile(events, lifetimes))
        return "The events file and the lifetimes file are the same file \"" + lifetimes +
               "\"; choose two names.";
    return {};
}

std::string OutputPathConflict(const std::string& input, const std::string& events,
                               const std::string& lifetimes, const std::string& csv) {
    std::string conflict = OutputPathConflict(input, events, lifetimes);
    if (!conflict.empty() || csv.empty())
        return conflict;
    if (SameFile(input, csv))
        return "The events CSV \"" + csv + "\" is the input file; choose another name.";
    if (!events.empty() && SameFile(events, csv))
        return "The events file and the events CSV are the same file \"" + csv +
               "\"; choose two names.";
    if (!lifetimes.empty() && SameFile(lifetimes, csv))
        return "The lifetimes file and the events CSV are the same file \"" + csv +
               "\"; choose two names.";
    return {};
}

RunFileRole RunFileOf(const std::string& path, const RunFiles& run) {
    if (!run.input.empty() && SameFile(run.input, path))
        return RunFileRole::Input;
    if (!run.events.empty() && SameFile(run.events, path))
        return RunFileRole::Events;
    if (!run.lifetimes.empty() && SameFile(run.lifetimes, path))
        return RunFileRole::Lifetimes;
    if (!run.csv.empty() && SameFile(run.csv, path))
        return RunFileRole::Csv;
    return RunFileRole::None;
}

}  // namespace velk
