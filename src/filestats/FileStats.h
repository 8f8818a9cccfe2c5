#pragma once

#include <QWidget>

#include "AnalysisState.h"

class QGridLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velk {

// The report of a batch run. Filled once, when it is made (its load).
class FileStats : public QWidget {
    Q_OBJECT
  public:
    explicit FileStats(const AnalysisState& state, QWidget* parent = nullptr);

  signals:
    // cmdClose was pressed: the window unloads itself and the processing window is shown.
    void closeClicked();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Sets every value box from the state, once.
    void FillStatistics();

    void buildWindow();
    QLayout* buildSetupGroup();
    QLayout* buildCountsGroup();
    QLayout* buildTriggerGroup();
    QLayout* buildEfficiencyGroup();
    QLayout* buildButtonColumn();
    void buildHelpDisplay();

    QLineEdit* valueBox(const QString& name, int index = -1, int width = 70);
    QLabel* caption(const QString& name, int index, const QString& text, bool bordered = false);
    void addCountRow(QGridLayout* grid, int row, int column, int labelIndex, const QString& text,
                     const QString& boxName, int boxIndex);

    void toggleHelp();
    void placeHelpDisplay();
    void closeWindow();

    const AnalysisState& state_;
    QPushButton* printButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QPlainTextEdit* helpDisplay_ = nullptr;
};

}  // namespace velk
