#pragma once

#include <QString>

namespace velk {

// The windows' names in the tooltip table, as their objectNames.
inline constexpr const char* kProcessingForm = "Processing";
inline constexpr const char* kStatisticsForm = "FileStats";
inline constexpr const char* kReviewForm = "DataReview";
inline constexpr const char* kPlotsForm = "AnalysisPlots";
inline constexpr const char* kSelectionForm = "SelectFile";
inline constexpr const char* kQualityForm = "Quality";
inline constexpr const char* kCaptureForm = "Capture";
inline constexpr const char* kRunsForm = "Runs";

// The tooltip of a control of `form`: its own text where that window has one, else
// the text every window shares for that control; empty when it has none. `index`
// is the element of a control array, -1 for a single control.
QString ToolTip(const char* form, const QString& name, int index = -1);

}  // namespace velk
