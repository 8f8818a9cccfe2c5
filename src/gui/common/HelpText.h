#pragma once

#include <string>

namespace velk {

// The program's description of the input format, shown in the help box of the
// review window and of the statistics window: 42 lines, each ended by CR LF,
// with tab characters; UTF-8 (line 5 holds the ellipsis U+2026).
const std::string& DataFormatHelpText();

}  // namespace velk
