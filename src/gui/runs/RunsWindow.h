#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "batch/CombinedRuns.h"
#include "batch/RunPool.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTabWidget;
class QChartView;

namespace velk {

class RunFilesPanel;
class StatisticsWindow;

// Several logs processed as runs of one measurement: the progress of the pool
// while it works, then the table of runs and the combined lifetime fit. A run
// ticked off in the table is left out and the runs are combined again from their
// results, without reading any log.
//
// Its objectName is "Runs"; its controls: lblRunsHeading, prgRuns (share of the bytes
// read), lblProgress (files done, lines read, time left; then which files are
// complete), cmdCancel, tblRuns (one row per run; the "Use" column holds the tick
// boxes), tabCombined with txtCombinedFit, chtLifetime, chtRate, chtTot (pulse
// widths), chtFlux and chtTof (time of flight) and the tab of each run's own files
// (RunFilesPanel), and cmdClose.
class RunsWindow : public QWidget {
    Q_OBJECT
  public:
    RunsWindow(std::vector<std::string> inputs, RunPoolOptions options, QWidget* parent = nullptr);
    ~RunsWindow() override;

    // Starts the workers; false, with the reason shown and in message(), when the
    // pool refuses to start.
    bool start();
    // Stops every worker; the runs that finished are still combined.
    void cancel();
    // Every worker has ended and the runs are shown together.
    bool combinedShown() const { return combinedShown_; }
    const CombinedRuns& combined() const { return combined_; }
    RunFilesPanel* filesPanel() const { return files_; }
    QString message() const;
    // The statistics window of the run last double-clicked, while it is open.
    StatisticsWindow* statisticsWindow() const;

  signals:
    // The workers have ended and the table is filled.
    void runsCombined();
    // Close was pressed or the window closed; the selection is to come back.
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls(const BatchOptions& base);
    void buildLayout();
    void pollPool();
    void showProgress(const RunPoolProgress& progress);
    void poolEnded();
    void recombine();
    void fillTable();
    void fillRow(int row, const CombinedRunRow& run);
    void fillFit();
    void fillCharts();
    void includeChanged(QTableWidgetItem* item);
    void openStatistics(int row);
    std::size_t runOfRow(int row) const;

    std::unique_ptr<RunPool> pool_;
    std::vector<std::shared_ptr<const RunResult>> results_;
    std::vector<bool> included_;
    CombinedRuns combined_;
    bool cancelled_ = false;
    bool combinedShown_ = false;
    QTimer poll_;

    QLabel* heading_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTableWidget* table_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPlainTextEdit* fit_ = nullptr;
    QChartView* lifetimeChart_ = nullptr;
    QChartView* rateChart_ = nullptr;
    QChartView* totChart_ = nullptr;
    QChartView* fluxChart_ = nullptr;
    QChartView* tofChart_ = nullptr;
    RunFilesPanel* files_ = nullptr;
    QPushButton* close_ = nullptr;
    QPointer<StatisticsWindow> statistics_;
};

}  // namespace velk
