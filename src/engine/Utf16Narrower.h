#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// Turns a log saved as UTF-16 (a text editor's "Unicode" save: the byte order mark
// FF FE, little-endian, or FE FF, big-endian) back into the plain text the board
// wrote, one byte a code unit, as the bytes come in pieces of any size. Whether
// the input is UTF-16 is decided by its first four bytes, the mark and an ASCII
// character (those of the first piece when narrowed in place); a plain input
// passes through untouched. A code unit beyond ASCII becomes
// "?": a board writes none.
class Utf16Narrower {
  public:
    // The text of the next `size` bytes at `data`, written over them; returns its
    // length (never more than `size`). `scratch` is working space.
    std::size_t narrow(char* data, std::size_t size, std::vector<char>& scratch);
    // The text of the next bytes, appended to `out`.
    void narrow(std::string_view bytes, std::string& out);

    // No more bytes will come: first bytes held back, too few to decide, are plain
    // text after all.
    void finish(std::string& out);

    bool decided() const { return order_ != Order::Undecided; }
    bool isUtf16() const { return order_ == Order::Little || order_ == Order::Big; }
    // Starts again, for an input read again from its first byte.
    void reset() { *this = Utf16Narrower(); }

  private:
    enum class Order { Undecided, Plain, Little, Big };
    // The mark and one character.
    static constexpr std::size_t kDecidingBytes = 4;
    // Decides from the first piece; returns how many of its bytes the mark takes.
    std::size_t decide(std::string_view first);
    // The units of `bytes` (after a byte held from the piece before) into `out`,
    // which has room for bytes.size() / 2 + 1; returns how many were written.
    std::size_t units(std::string_view bytes, char* out);

    Order order_ = Order::Undecided;
    int held_ = -1;        // the first byte of a code unit whose second is still to come
    std::string opening_;  // the first bytes, while fewer than kDecidingBytes have come
};

}  // namespace velk
