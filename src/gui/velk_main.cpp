#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <iostream>

#include "WindowFlow.h"
#include "engine/AnalysisState.h"

namespace {

// The selection window starts in the folder given (or the folder of the file
// given), else in the working directory.
void EnterStartFolder(const QString& argument) {
    const QFileInfo info(argument);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!info.exists() || !QDir::setCurrent(folder))
        std::cerr << "velk: cannot open \"" << argument.toStdString()
                  << "\"; starting in the current folder.\n";
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELK"));
    const QStringList args = QApplication::arguments().mid(1);
    if (!args.isEmpty())
        EnterStartFolder(args[0]);

    velk::AnalysisState state;
    velk::WindowFlow flow(state);
    QObject::connect(&flow, &velk::WindowFlow::programEnded, &app, &QCoreApplication::quit);
    flow.start();
    return app.exec();
}
