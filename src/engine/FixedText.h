#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace velk {

// A text field of fixed width: shorter text is padded with spaces on the right,
// longer text is cut. Held inline so that copying an event never allocates.
template <std::size_t N>
class FixedText {
  public:
    FixedText() { clear(); }

    void clear() { chars_.fill(' '); }

    void assign(std::string_view text) {
        if (text.size() >= N) {
            std::memcpy(chars_.data(), text.data(), N);
            return;
        }
        const std::size_t n = text.size();
        for (std::size_t i = 0; i < n; ++i)
            chars_[i] = text[i];
        for (std::size_t i = n; i < N; ++i)
            chars_[i] = ' ';
    }

    std::string_view view() const { return {chars_.data(), N}; }
    std::string str() const { return std::string(view()); }
    bool isBlank() const { return view().find_first_not_of(' ') == std::string_view::npos; }

    friend bool operator==(const FixedText& a, const FixedText& b) { return a.chars_ == b.chars_; }

  private:
    std::array<char, N> chars_{};
};

}  // namespace velk
