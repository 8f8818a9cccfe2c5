#pragma once

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace velk {

// std::from_chars and std::to_chars for double, which some standard libraries
// lack (the one of the WebAssembly build): there they are done by strtod and
// snprintf, which read and write the same numbers in the C locale, the only one
// such a build has.
#if defined(__cpp_lib_to_chars)

inline std::from_chars_result DoubleFromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value, std::chars_format::general);
}

inline std::to_chars_result DoubleToCharsFixed(char* first, char* last, double value,
                                               int decimals) {
    return std::to_chars(first, last, value, std::chars_format::fixed, decimals);
}

#else

// As from_chars: no leading blanks or '+', no "inf", "nan" or hexadecimal.
inline std::from_chars_result DoubleFromChars(const char* first, const char* last, double& value) {
    const std::string text(first, last);
    const bool plain =
        !text.empty() && (text[0] == '-' || text[0] == '.' || (text[0] >= '0' && text[0] <= '9'));
    const bool hex = text.find_first_of("xXnNiI") != std::string::npos;
    if (!plain || hex)
        return {first, std::errc::invalid_argument};
    char* end = nullptr;
    errno = 0;
    const double read = std::strtod(text.c_str(), &end);
    const char* ptr = first + (end - text.c_str());
    if (ptr == first)
        return {first, std::errc::invalid_argument};
    if (errno == ERANGE)
        return {ptr, std::errc::result_out_of_range};
    value = read;
    return {ptr, std::errc()};
}

inline std::to_chars_result DoubleToCharsFixed(char* first, char* last, double value,
                                               int decimals) {
    const int written =
        std::snprintf(first, static_cast<std::size_t>(last - first), "%.*f", decimals, value);
    if (written < 0 || written >= last - first)
        return {last, std::errc::value_too_large};
    return {first + written, std::errc()};
}

#endif

}  // namespace velk
