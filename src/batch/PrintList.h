#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

// Builds lines the way the output files lay them out: items joined directly or
// aligned to print zones of 14 columns, lines ended by CR LF.
class PrintList {
  public:
    static constexpr std::size_t kZoneWidth = 14;

    PrintList& text(std::string_view item);
    // A sign position (space or "-"), the digits, then one space.
    PrintList& number(std::int64_t value);
    PrintList& flag(bool value);
    // The "," separator: the next item starts at the next print zone.
    PrintList& nextZone();
    PrintList& endLine();

    const std::string& str() const { return buffer_; }
    void clear();

  private:
    void beginItem();

    std::string buffer_;
    std::size_t lineStart_ = 0;
    std::size_t itemStart_ = 0;
};

}  // namespace velk
