#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "analysis/LifetimeFit.h"
#include "analysis/PlotData.h"
#include "analysis/RunSummaries.h"

class QChartView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace velk {

// The files of the run the plots come from, which a save must never replace.
struct RunFiles {
    std::string input;
    std::string events;
    std::string lifetimes;
};

// The plots of a run: the lifetime histogram with its fit, the event rate and the
// pulse widths, each of which can be saved as an image and as CSV data.
class PlotsWindow : public QWidget {
    Q_OBJECT
  public:
    // Asked for the path to save to: the caption, a suggested path and the file
    // types; an empty answer cancels. A file dialog unless replaced.
    using PathChooser = std::function<QString(const QString& caption, const QString& suggested,
                                              const QString& filter)>;

    PlotsWindow(std::shared_ptr<const RunSummaries> summaries, RunFiles files,
                QWidget* parent = nullptr);

    void setPathChooser(PathChooser chooser) { chooser_ = std::move(chooser); }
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
    void savePlotClicked();
    void saveDataClicked();
    QString suggestedPath(PlotKind kind, const QString& suffix) const;
    bool refusedPath(const QString& path);
    void showMessage(const QString& text, bool problem);

    std::shared_ptr<const RunSummaries> summaries_;
    RunFiles files_;
    FitOptions fitOptions_;
    LifetimeFitResult fit_;
    PathChooser chooser_;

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
