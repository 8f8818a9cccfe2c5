#pragma once

namespace velk {

// Ctrl-C (SIGINT) and SIGTERM ask a running command to stop and finish its work,
// instead of ending the program at once. A second signal ends it at once.
// Installing forgets an earlier request.
void InstallStopHandlers();
bool StopRequested();

}  // namespace velk
