#pragma once

#include <cstdint>

namespace velk {

// How often one kind of fault occurred in a pass, and where it was first seen.
struct QualityCount {
    std::int64_t Count = 0;
    std::int64_t FirstLine = 0;  // 1-based record number of the first case; 0 without one

    void add(std::int64_t line) {
        if (Count++ == 0)
            FirstLine = line;
    }
    bool operator==(const QualityCount&) const = default;
};

}  // namespace velk
