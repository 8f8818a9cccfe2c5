#pragma once

#include <QWidget>

#include "AnalysisState.h"

namespace velk {

// The report of a batch run. Filled once, when it is made (its load).
class FileStats : public QWidget {
    Q_OBJECT
public:
    explicit FileStats(const AnalysisState& state, QWidget* parent = nullptr);

signals:
    // cmdClose was pressed: the window unloads itself and the processing window is shown.
    void closeClicked();
};

}  // namespace velk
