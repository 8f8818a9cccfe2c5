// Makes the plots window's pictures for the documentation: the window over a
// batch pass of a log, fitted from 500 ns, on each of its three tabs. Run offscreen:
//   QT_QPA_PLATFORM=offscreen velk_plots_screenshot LOG OUTDIR
// writes OUTDIR/plots-lifetime.png, plots-rate.png and plots-tot.png.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <memory>

#include "AnalysisPlots.h"
#include "BatchRun.h"
#include "LifetimeCollector.h"
#include "PlotData.h"
#include "RecordReader.h"

namespace {

// Lets the charts lay themselves out, which they do from posted events.
void Settle(QApplication& app) {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        app.processEvents();
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: velk_plots_screenshot LOG OUTDIR\n";
        return 2;
    }
    const QString log = QString::fromLocal8Bit(argv[1]);
    const QDir out(QString::fromLocal8Bit(argv[2]));

    velk::BatchOptions options;  // lifetimes from 200 to 10000 ns
    auto collector =
        std::make_shared<velk::LifetimeCollector>(options.minLifetime, options.maxLifetime);
    velk::AnalysisState state;
    velk::RecordReader reader;
    if (!reader.open(log.toStdString())) {
        err << QString::fromStdString(reader.error()) << "\n";
        return 1;
    }
    state.Input = &reader;
    velk::CollectingWriters writers(collector.get());
    velk::BatchRun run(state, writers);
    if (!run.begin(options) || run.runToEnd() != velk::BatchStatus::Finished) {
        err << "the pass over " << log << " failed: " << QString::fromStdString(run.error())
            << "\n";
        return 1;
    }

    velk::AnalysisPlots window(collector, velk::RunFiles{log.toStdString(), {}, {}});
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("txtFitFrom"))->setText(QStringLiteral("500"));
    window.findChild<QPushButton*>(QStringLiteral("cmdFit"))->click();
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabPlots"));
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        Settle(app);
        const QString name =
            QStringLiteral("plots-%1.png").arg(velk::PlotFileStem(window.currentPlot()));
        if (!window.grab().save(out.filePath(name))) {
            err << "cannot write " << out.filePath(name) << "\n";
            return 1;
        }
    }
    return 0;
}
