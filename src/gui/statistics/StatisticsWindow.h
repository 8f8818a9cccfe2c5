#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

#include "batch/DataQuality.h"
#include "batch/RunResult.h"

class QGridLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velk {

class PlotsWindow;
class QualityWindow;

// The report of a batch run. Filled once, when it is made (its load), from the
// run's result, which it keeps for its plots and quality windows: nothing it shows
// can change after the run.
class StatisticsWindow : public QWidget {
    Q_OBJECT
  public:
    // With summaries in the result, the window can show the plots.
    explicit StatisticsWindow(std::shared_ptr<const RunResult> result, QWidget* parent = nullptr);
    ~StatisticsWindow() override;

    const RunResult& result() const { return *result_; }

    // The plots window, while it is open.
    PlotsWindow* plotsWindow() const;
    // The data-quality window, while it is open.
    QualityWindow* qualityWindow() const;
    // What the quality window leaves in view when it opens, besides this window's
    // buttons: the controls its advice points to, on the screen.
    void setQualityKeepsInView(std::function<QList<QRect>()> controls) {
        qualityKeepsInView_ = std::move(controls);
    }

  signals:
    // cmdClose was pressed: the window unloads itself and the processing window is shown.
    void closeClicked();
    // The quality window asked for a correction and a run of the log again.
    void correctionRequested(velk::Remedy correction);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Sets every value box from the result, once.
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
    void showPlots();
    void showQuality();
    void takeKeysBack();

    std::shared_ptr<const RunResult> result_;
    QPointer<PlotsWindow> plots_;
    QPointer<QualityWindow> quality_;
    std::function<QList<QRect>()> qualityKeepsInView_;
    QLayout* buttonColumn_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* plotsButton_ = nullptr;
    QPushButton* qualityButton_ = nullptr;
    QLabel* lblQualitySummary_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QPlainTextEdit* helpDisplay_ = nullptr;
};

}  // namespace velk
