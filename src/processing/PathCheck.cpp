/*
 * Decides whether two path strings name the same file and uses this to reject output choices that
 * would overwrite the input or each other. The result is a message, or an empty string when there
 * is no conflict.
 */
#include "PathCheck.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace velk {

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    const fs::path pa = fs::u8path(a);
    const fs::path pb = fs::u8path(b);
    // equivalent needs both files to exist. Otherwise, or on error, the absolute, normalised paths
    // are compared, so a file not created yet still matches another spelling of its path.
    if (fs::exists(pa, ec) && fs::exists(pb, ec)) {
        const bool same = fs::equivalent(pa, pb, ec);
        if (!ec)
            return same;
    }
    const fs::path ca = fs::weakly_canonical(fs::absolute(pa, ec), ec);
    const fs::path cb = fs::weakly_canonical(fs::absolute(pb, ec), ec);
    return ca == cb;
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

}  // namespace velk
