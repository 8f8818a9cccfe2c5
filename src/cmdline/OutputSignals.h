#pragma once

namespace velk {

// A reader that went away (SIGPIPE) or a file-size limit reached (SIGXFSZ) would
// otherwise end the program at once, silent, with a file cut mid-line; ignored,
// they make the write fail with EPIPE or EFBIG, which is reported as a file error.
void ReportOutputErrorsInsteadOfSignals();

}  // namespace velk
