#pragma once

namespace velk {

// The review's own stepping flags, which the engine never reads: they say where
// Next Event stands between two presses.
struct ReviewFlags {
    // The event in view has had its first line shown.
    bool EventInProgress = false;
    // The last line stepped ended the event in view.
    bool EventComplete = false;
    // A line was read and processed but not yet shown: the next command starts from it.
    bool LineHeld = false;
};

}  // namespace velk
