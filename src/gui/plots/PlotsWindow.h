#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "analysis/LifetimeFit.h"
#include "analysis/PlotData.h"
#include "analysis/RunSummaries.h"
#include "batch/PathCheck.h"
#include "batch/RunResult.h"

class QChartView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace velk {

// "<caption> — <input file name> (lifetimes <min> to <max> ns)", the limits those of
// the summaries when there are any: the title of a window that shows one run's
// figures, so that they are not taken for another run's.
QString RunWindowTitle(const QString& caption, const std::string& inputPath,
                       const RunSummaries* summaries);

// The plots of a run: the lifetime histogram with its fit, the event rate and the
// pulse widths, each of which can be saved as an image and as CSV data.
class PlotsWindow : public QWidget {
    Q_OBJECT
  public:
    // Asked for the path to save to: the caption, a suggested path and the file
    // types; an empty answer cancels. A file dialog unless replaced.
    using PathChooser = std::function<QString(const QString& caption, const QString& suggested,
                                              const QString& filter)>;
    // Asked before a save replaces a file, with the caption and the path that would
    // be written; true replaces it. A message box unless replaced.
    using ReplaceQuestion = std::function<bool(const QString& caption, const QString& path)>;

    // `files`: the files of the run the plots come from, which a save must never replace.
    PlotsWindow(std::shared_ptr<const RunSummaries> summaries, RunFiles files,
                QWidget* parent = nullptr);
    // The plots of a finished run, which must have gathered summaries; the window
    // keeps the result.
    explicit PlotsWindow(std::shared_ptr<const RunResult> result, QWidget* parent = nullptr);

    void setPathChooser(PathChooser chooser) { chooser_ = std::move(chooser); }
    void setReplaceQuestion(ReplaceQuestion question) { replaceQuestion_ = std::move(question); }
    const LifetimeFitResult& fit() const { return fit_; }
    PlotKind currentPlot() const;

    // Both false, with the reason shown in the window, when nothing was written.
    bool savePlot(PlotKind kind, const QString& path);
    bool saveData(PlotKind kind, const QString& path);

  private:
    QWidget* buildLifetimeTab();
    QWidget* buildChartTab(PlotKind kind);
    QLayout* buildButtonRow();

    void refit();
    void redraw(PlotKind kind);
    void showFitResult();
    void savePlotClicked();
    void saveDataClicked();
    QString suggestedPath(PlotKind kind, const QString& suffix) const;
    // The path the user chose, with the suffix a save adds; empty when cancelled,
    // also by declining to replace the file of that name, or refused.
    QString chosenPath(const QString& caption, const QString& suggested, const QString& filter,
                       const std::function<QString(const QString&)>& withSuffix);
    bool refusedPath(const QString& path);
    void showMessage(const QString& text, bool problem);

    std::shared_ptr<const RunResult> result_;
    std::shared_ptr<const RunSummaries> summaries_;
    RunFiles files_;
    FitOptions fitOptions_;
    LifetimeFitResult fit_;
    PathChooser chooser_;
    ReplaceQuestion replaceQuestion_;

    QTabWidget* tabPlots_ = nullptr;
    QChartView* views_[3] = {};
    QLabel* lblFitResult_ = nullptr;
    QCheckBox* chkLogScale_ = nullptr;
    QLineEdit* txtFitFrom_ = nullptr;
    QLineEdit* txtBins_ = nullptr;
    QPushButton* cmdFit_ = nullptr;
    QLabel* lblMessage_ = nullptr;
};

}  // namespace velk
