// Makes the review window's picture for the documentation: the window after a
// Next Event on a log. Run offscreen:
//   QT_QPA_PLATFORM=offscreen velk_review_screenshot LOG OUTPUT.png
#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTextStream>

#include "DataReview.h"
#include "RecordReader.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: velk_review_screenshot LOG OUTPUT.png\n";
        return 2;
    }
    velk::RecordReader reader;
    if (!reader.open(argv[1])) {
        err << QString::fromStdString(reader.error()) << "\n";
        return 1;
    }
    velk::AnalysisState state;
    state.Input = &reader;
    state.InputPath = QFileInfo(QString::fromLocal8Bit(argv[1])).fileName().toStdString();
    velk::DataReview review(state);
    review.show();
    review.findChild<QPushButton*>("cmdNextEvent")->click();
    while (review.commandRunning())
        app.processEvents();
    if (!review.grab().save(QString::fromLocal8Bit(argv[2]))) {
        err << "cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
