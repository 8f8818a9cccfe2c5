#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velk {

// Cuts received bytes into lines for display, wherever the reads happen to end. A
// line ends at CR, LF or CR LF, as the engine reads it; a run of bytes without a
// line end is cut at `maxLine` so that noise on the port cannot grow it for ever.
class LineSplitter {
  public:
    explicit LineSplitter(std::size_t maxLine = 4096) : maxLine_(maxLine) {}

    // Appends to `lines` every line that `bytes` completes, without its line end.
    void take(std::string_view bytes, std::vector<std::string>& lines);
    // The start of a line not yet ended.
    const std::string& partial() const { return partial_; }

  private:
    std::size_t maxLine_;
    std::string partial_;
    bool afterCr_ = false;
};

}  // namespace velk
