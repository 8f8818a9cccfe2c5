#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "batch/DataQuality.h"
#include "batch/RunResult.h"

class QLabel;
class QTableWidget;

namespace velk {

// What is wrong with the log of a run, and the corrections that changed it: one
// row per finding (code, count, first line, what it means and what to do).
class QualityWindow : public QWidget {
    Q_OBJECT
  public:
    QualityWindow(std::vector<QualityFinding> findings, std::vector<std::string> corrections,
                  const QString& title, QWidget* parent = nullptr);
    // The findings and corrections of a run; the window keeps the result. A finding
    // that a correction mends, where the run did not have it on, gets a button that
    // asks for it.
    QualityWindow(std::shared_ptr<const RunResult> result, const QString& title,
                  QWidget* parent = nullptr);

  signals:
    // "Apply and process again" was pressed beside a finding that `correction` mends.
    void correctionRequested(velk::Remedy correction);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void fillFindings(const std::vector<QualityFinding>& findings);
    void offerCorrections();

    std::shared_ptr<const RunResult> result_;
    QTableWidget* tblFindings_ = nullptr;
    QLabel* lblCorrections_ = nullptr;
};

// "3 data-quality findings — see Quality", or empty for a clean log.
QString QualitySummary(std::size_t findings);

}  // namespace velk
