/*
 * Starts the Qt application and hands the first command-line argument, if there is one, to
 * WindowFlow. The event loop quits when the flow signals the program's end.
 */
#include <QApplication>

#include "WindowFlow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELK"));
    const QStringList args = QApplication::arguments().mid(1);
    velk::WindowFlow flow;
    QObject::connect(&flow, &velk::WindowFlow::programEnded, &app, &QCoreApplication::quit);
    if (args.isEmpty())
        flow.start();
    else
        flow.start(args.first());
    return app.exec();
}
