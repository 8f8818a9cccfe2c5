#pragma once

#include <QWidget>

#include "AnalysisState.h"

namespace velk {

// Steps through the input by record, data line, event or header line. Making it
// is its load: it rewinds the input and starts a pass that writes no output.
class DataReview : public QWidget {
    Q_OBJECT
public:
    explicit DataReview(AnalysisState& state, QWidget* parent = nullptr);

signals:
    // Close was pressed or the window was closed through its frame.
    void closed();
};

}  // namespace velk
