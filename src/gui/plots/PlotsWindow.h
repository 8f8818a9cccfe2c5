#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "analysis/FluxStudy.h"
#include "analysis/LifetimeFit.h"
#include "analysis/PlotData.h"
#include "analysis/RunSummaries.h"
#include "analysis/TimeOfFlight.h"
#include "batch/PathCheck.h"
#include "batch/RunResult.h"

class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace velk {

struct PlotSource;

// "<caption> — <input file name> (lifetimes <min> to <max> ns)", the limits those of
// the summaries when there are any: the title of a window that shows one run's
// figures, so that they are not taken for another run's.
QString RunWindowTitle(const QString& caption, const std::string& inputPath,
                       const RunSummaries* summaries);

// The plots of a run: the lifetime histogram with its fit, the event rate, the
// pulse widths, the flux study and the time of flight, each of which can be saved
// as an image and as CSV data.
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
    // How the studies are made from the kept summaries; the analysis's own unless
    // replaced.
    using FluxStudier = std::function<FluxStudy(const RunSummaries&, const FluxOptions&)>;
    using TofStudier = std::function<TofStudy(const RunSummaries&, const TofOptions&)>;

    // `files`: the files of the run the plots come from, which a save must never replace.
    PlotsWindow(std::shared_ptr<const RunSummaries> summaries, RunFiles files,
                QWidget* parent = nullptr);
    // The plots of a finished run, which must have gathered summaries; the window
    // keeps the result.
    explicit PlotsWindow(std::shared_ptr<const RunResult> result, QWidget* parent = nullptr);

    void setPathChooser(PathChooser chooser) { chooser_ = std::move(chooser); }
    void setReplaceQuestion(ReplaceQuestion question) { replaceQuestion_ = std::move(question); }
    // Asked for an offsets file to apply, with the arguments of a PathChooser; a file
    // dialog unless replaced.
    void setOpenChooser(PathChooser chooser) { openChooser_ = std::move(chooser); }
    // Both make the study again with the window's options and show it.
    void setFluxStudier(FluxStudier studier);
    void setTofStudier(TofStudier studier);
    const LifetimeFitResult& fit() const { return fit_; }
    const FluxStudy& fluxStudy() const { return flux_; }
    const TofStudy& tofStudy() const { return tof_; }
    const FluxOptions& fluxOptions() const { return fluxOptions_; }
    const TofOptions& tofOptions() const { return tofOptions_; }
    PlotKind currentPlot() const;

    // Both false, with the reason shown in the window, when nothing was written.
    bool savePlot(PlotKind kind, const QString& path);
    bool saveData(PlotKind kind, const QString& path);
    // The offsets measured from this run; false, with the reason shown, when none
    // were measured or the file cannot be written.
    bool saveOffsets(const QString& path);
    // Reads an offsets file and makes the time-of-flight study again with it; false,
    // with the reason shown and the study unchanged, when it cannot be read.
    bool applyOffsets(const QString& path);

  private:
    QWidget* buildLifetimeTab();
    QWidget* buildChartTab(PlotKind kind);
    QLayout* buildButtonRow();
    QWidget* buildFluxTab();
    QWidget* buildTofTab();
    QLayout* buildTofControls(QWidget* tab);

    void refit();
    void redraw(PlotKind kind);
    void showFitResult();
    void restudyFlux();
    void restudyTof();
    void showFluxResult();
    void showTofResult();
    void fillOffsetsTable();
    void intervalChosen(int index);
    void spacingEntered();
    void saveOffsetsClicked();
    void applyOffsetsClicked();
    PlotSource plotSource() const;
    void savePlotClicked();
    void saveDataClicked();
    // Beside the input, named after it and `stem`: "run-lifetime.png".
    QString suggestedPath(const QString& stem, const QString& suffix) const;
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
    PathChooser openChooser_;
    FluxStudier fluxStudier_;
    TofStudier tofStudier_;
    FluxOptions fluxOptions_;
    TofOptions tofOptions_;
    FluxStudy flux_;
    TofStudy tof_;

    QTabWidget* tabPlots_ = nullptr;
    QChartView* views_[std::size(kPlotKinds)] = {};
    QLabel* lblFitResult_ = nullptr;
    QCheckBox* chkLogScale_ = nullptr;
    QLineEdit* txtFitFrom_ = nullptr;
    QLineEdit* txtBins_ = nullptr;
    QPushButton* cmdFit_ = nullptr;
    QLabel* lblMessage_ = nullptr;
    QComboBox* cboFluxChart_ = nullptr;
    QComboBox* cboFluxInterval_ = nullptr;
    QLabel* lblFluxResult_ = nullptr;
    QTableWidget* tblOffsets_ = nullptr;
    QLineEdit* txtSpacing_ = nullptr;
    QPushButton* cmdSaveOffsets_ = nullptr;
    QPushButton* cmdApplyOffsets_ = nullptr;
    QLabel* lblTofResult_ = nullptr;
};

}  // namespace velk
