#pragma once

namespace velk {

// Whether standard error is a terminal, where a progress or status line can be
// redrawn in place; into a file or a pipe it would only leave a trail.
bool StandardErrorIsTerminal();

}  // namespace velk
