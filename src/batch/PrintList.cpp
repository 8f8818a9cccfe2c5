#include "PrintList.h"

#include <charconv>

namespace velk {

void PrintList::beginItem() {
    itemStart_ = buffer_.size() - lineStart_;
}

PrintList& PrintList::text(std::string_view item) {
    beginItem();
    buffer_.append(item);
    return *this;
}

PrintList& PrintList::number(std::int64_t value) {
    beginItem();
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    if (value >= 0)
        buffer_.push_back(' ');
    buffer_.append(digits, result.ptr);
    buffer_.push_back(' ');
    return *this;
}

PrintList& PrintList::flag(bool value) {
    return text(value ? "True" : "False");
}

PrintList& PrintList::nextZone() {
    // Columns count from 0 here. An item that filled or overran its zone moves
    // the next one to the first zone start after it, so nothing is overwritten.
    const std::size_t freeColumn = buffer_.size() - lineStart_;
    std::size_t zone = (itemStart_ / kZoneWidth + 1) * kZoneWidth;
    while (zone < freeColumn)
        zone += kZoneWidth;
    buffer_.append(zone - freeColumn, ' ');
    return *this;
}

PrintList& PrintList::endLine() {
    buffer_.append("\r\n");
    lineStart_ = buffer_.size();
    itemStart_ = 0;
    return *this;
}

void PrintList::clear() {
    buffer_.clear();
    lineStart_ = 0;
    itemStart_ = 0;
}

}  // namespace velk
