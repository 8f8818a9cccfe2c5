/*
 * Shows a run's data-quality findings in a table, one row per finding, with the corrections that
 * run applied listed below and a Close button. The constructor that takes a RunResult hands its
 * findings and corrections to the plain constructor to build the table. It then keeps the result
 * and adds an "Apply and process again" button in the last column of each finding whose remedy was
 * off in that run. Pressing a button only emits correctionRequested with that row's remedy; acting
 * on it is left to whoever listens. QualitySummary gives the one-line count shown elsewhere.
 */
#include "QualityWindow.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/common/Controls.h"
#include "gui/common/EnterPressesButton.h"
#include "gui/common/ToolTips.h"
#include "gui/common/WindowTools.h"
#include "gui/common/WindowWords.h"
#include "gui/quality/FindingCorrections.h"

namespace velk {

namespace {

// Column indexes of the findings table in left-to-right order; kColumns is their count and sizes
// the table.
enum Column { kCode, kCount, kFirstLine, kMessage, kCorrection, kColumns };

// A cell the user can select but not edit, because the editable flag is left out; number cells are
// right-aligned.
QTableWidgetItem* Cell(const QString& text, bool number = false) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// An empty list gives "none."; otherwise each correction goes on its own bulleted line under the
// heading.
QString CorrectionsText(const std::vector<std::string>& corrections) {
    if (corrections.empty())
        return QStringLiteral("Corrections applied: none.");
    QString text = QStringLiteral("Corrections applied:");
    for (const std::string& correction : corrections)
        text += QStringLiteral("\n  • ") + QString::fromStdString(correction);
    return text;
}

}  // namespace

// Zero findings give an empty string so that nothing is shown; 1 gives the singular and, for
// example, 3 gives "3 data-quality findings — see Quality".
QString QualitySummary(std::size_t findings) {
    if (findings == 0)
        return {};
    return findings == 1 ? QStringLiteral("1 data-quality finding — see Quality")
                         : QStringLiteral("%1 data-quality findings — see Quality").arg(findings);
}

QualityWindow::QualityWindow(std::vector<QualityFinding> findings,
                             std::vector<std::string> corrections, const QString& title,
                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("Quality"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    // The heading changes with whether there are findings, so a clean log says so in place of an
    // empty table.
    auto* heading = MakeCaption(
        kQualityForm, QStringLiteral("lblQualityHeading"),
        findings.empty() ? QStringLiteral("No data-quality finding: the log looks clean.")
                         : QStringLiteral("What is wrong with this log, and what to do:"),
        this);
    layout->addWidget(heading);
    tblFindings_ = new QTableWidget(0, kColumns, this);
    SetControlName(tblFindings_, QStringLiteral("tblFindings"));
    // The fifth header is left blank because that column holds only the per-row buttons.
    tblFindings_->setHorizontalHeaderLabels(
        {QStringLiteral("Code"), QStringLiteral("Count"), QStringLiteral("First line"),
         QStringLiteral("What it means and what to do"), QString()});
    tblFindings_->verticalHeader()->hide();
    tblFindings_->setWordWrap(true);
    tblFindings_->setTextElideMode(Qt::ElideNone);
    tblFindings_->horizontalHeader()->setSectionResizeMode(kMessage, QHeaderView::Stretch);
    // Rows are filled before the rows are set to fit their contents, so the wrapped messages set
    // each row's height.
    fillFindings(findings);
    // The sentences wrap to the width their column is given.
    tblFindings_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(tblFindings_, 1);
    lblCorrections_ = MakeCaption(kQualityForm, QStringLiteral("lblCorrections"),
                                  CorrectionsText(corrections), this);
    lblCorrections_->setWordWrap(true);
    layout->addWidget(lblCorrections_);
    auto* close =
        MakeButton(kQualityForm, QStringLiteral("cmdClose"), QStringLiteral("&Close"), this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(close, 0, Qt::AlignRight);
    new EnterPressesButton(this, nullptr);
    resize(900, 420);
}

// `result` is dereferenced while the delegated constructor runs, so it must not be null; result_
// is set afterwards, and offerCorrections reads it, so the move has to come first.
QualityWindow::QualityWindow(std::shared_ptr<const RunResult> result, const QString& title,
                             QWidget* parent)
    : QualityWindow(result->findings, result->corrections, title, parent) {
    result_ = std::move(result);
    offerCorrections();
}

// The mend is one click from the finding: the processing window ticks the
// correction and runs the log again.
void QualityWindow::offerCorrections() {
    // Row numbers match indexes into result_->findings, because fillFindings filled one row per
    // finding in the same order.
    for (int row = 0; row < static_cast<int>(result_->findings.size()); ++row) {
        // The finding names the correction that mends it, as its advice does.
        const Remedy correction = result_->findings[static_cast<std::size_t>(row)].remedy;
        // A finding with no remedy, or one whose remedy that run already had on, keeps its empty
        // cell and gets no button.
        if (correction == Remedy::None || CorrectionWasOn(correction, result_->options.corrections))
            continue;
        auto* apply = new QPushButton(QStringLiteral("Apply and process again"), tblFindings_);
        SetControlName(apply, QStringLiteral("cmdApply"), row);
        apply->setToolTip(
            QStringLiteral("Ticks the correction that mends this finding in the processing "
                           "window and processes the same log again into the same files."));
        // The remedy is captured by value, so each button emits its own row's remedy however many
        // buttons there are.
        connect(apply, &QPushButton::clicked, this,
                [this, correction] { emit correctionRequested(correction); });
        tblFindings_->setCellWidget(row, kCorrection, apply);
    }
    // The button column and the rows are fitted again now that the buttons stand in the cells.
    tblFindings_->resizeColumnToContents(kCorrection);
    tblFindings_->resizeRowsToContents();
}

void QualityWindow::fillFindings(const std::vector<QualityFinding>& findings) {
    // The row count is set first so that each setItem below lands in a row that already exists.
    tblFindings_->setRowCount(static_cast<int>(findings.size()));
    for (int row = 0; row < static_cast<int>(findings.size()); ++row) {
        const QualityFinding& f = findings[static_cast<std::size_t>(row)];
        tblFindings_->setItem(row, kCode, Cell(QString::fromStdString(f.code)));
        tblFindings_->setItem(row, kCount, Cell(QString::number(f.count), true));
        tblFindings_->setItem(row, kFirstLine, Cell(QString::number(f.firstLine), true));
        tblFindings_->setItem(row, kMessage,
                              Cell(QString::fromStdString(f.message(WindowRemedyWords()))));
        tblFindings_->setItem(row, kCorrection, Cell({}));  // under a button where one mends it
    }
    // Every column is fitted to its text, and the message column is then given back its stretch so
    // it takes the spare width.
    tblFindings_->resizeColumnsToContents();
    tblFindings_->horizontalHeader()->setSectionResizeMode(kMessage, QHeaderView::Stretch);
    tblFindings_->resizeRowsToContents();
}

// Esc closes the window; every other key goes to the base class.
void QualityWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace velk
