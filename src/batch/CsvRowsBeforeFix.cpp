/*
 * Rows are packed into one string with a list of end offsets, so row i's fields run from the
 * previous end to ends_[i]. release() replays them in order, with UTC taken as start plus run time
 * or with none, and then empties all three stores.
 */
#include "CsvRowsBeforeFix.h"

#include "EventsCsvRow.h"

namespace velk {

bool CsvRowsBeforeFix::hold(std::int64_t runNs, std::string_view fields) {
    // The bound is checked before anything is stored, so a refused row leaves nothing half held.
    // full_ stays set after release() too, so later rows are refused even if they would fit.
    if (full_ || fields_.size() + fields.size() > kMaxBytes) {
        full_ = true;
        return false;
    }
    runNs_.push_back(runNs);
    fields_ += fields;
    ends_.push_back(fields_.size());
    return true;
}

void CsvRowsBeforeFix::release(std::string& out, const std::int64_t* startNs) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < runNs_.size(); ++i) {
        const std::string_view fields = std::string_view(fields_).substr(from, ends_[i] - from);
        from = ends_[i];
        if (startNs == nullptr) {
            AppendEventsCsvRowAround(out, nullptr, fields, "");
            continue;
        }
        const std::int64_t utcNs = *startNs + runNs_[i];
        AppendEventsCsvRowAround(out, &utcNs, fields, "counter");
    }
    runNs_ = {};
    ends_ = {};
    fields_ = {};
}

}  // namespace velk
