#pragma once

#include <QWidget>

#include "AnalysisState.h"

namespace velk {

// The startup window that chooses the input file; shown modally again to choose
// or name each output file.
class SelectFile : public QWidget {
    Q_OBJECT
public:
    enum class ChooseResult { Chosen, Closed, Exit };

    explicit SelectFile(AnalysisState& state, QWidget* parent = nullptr);

    // Output mode, modal: Chosen when a file was picked or created (its path is
    // in SelectedPath), Closed when the window was closed through its frame,
    // Exit when the user pressed Exit (the program is to end).
    ChooseResult ChooseOutputFile(const QString& prompt, const QString& createCaption,
                                  int leftTwips);

signals:
    // Input mode: a file was clicked; SelectedPath holds its path.
    void inputChosen();
    // Exit was pressed in input mode.
    void exitRequested();
};

}  // namespace velk
