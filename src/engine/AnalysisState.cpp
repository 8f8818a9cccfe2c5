#include "AnalysisState.h"

#include "BoardClock.h"
#include "Decoders.h"

namespace velk {

void ResetAnalysis(AnalysisState& state) {
    state.CurrentLine.clear();
    state.DisplayCount = 0;
    state.AwaitingFirstEvent = true;

    state.Setup = DaqSetup{};
    if (state.Corrections.DefaultGateNs != 0) {
        // As if a gate line had come first; a gate from the log replaces it.
        state.Setup.GateWindow = SaturateInt16(state.Corrections.DefaultGateNs);
        state.Setup.PostTrigWindow = state.Setup.GateWindow;
    }
    state.ClockHz = PassClockHz(ChosenClockHz(state.Corrections));
    state.AnnouncedClockHz = 0;
    state.BeginDate.clear();
    state.BeginTime.clear();
    for (int n = 1; n <= kChannels; ++n)
        state.DisplayLines[n].clear();

    state.RecordsRead = 0;
    state.Counters = RunCounters{};
    state.Quality = QualityCounters{};
    state.EventsWritten = 0;
    state.LifetimesWritten = 0;

    // Left over from an earlier pass, these would make the new pass complete and
    // write the old pass's last event and skip capturing its own begin date.
    state.IsDataLine = false;
    state.IsGoodData = false;
    state.IsNewEvent = false;
    state.BelongsToEvent = false;
    state.CurrentEvent = EventRecord{};
    state.LastEvent = EventRecord{};
    state.BeginSeconds = 0;
    state.LineClock = 0;
    state.LineClockOffset = 0;
    state.LineGPSStatus = ' ';
    state.LineGPSTimingStatus = 0;
}

}  // namespace velk
