// The plot drawing for velk-batch, loaded by it only when images are asked for.
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <memory>

#include "PlotCharts.h"
#include "analysis/PlotImages.h"

namespace {

// A window-system-free application for the drawing, made here when the program
// that loaded the module has none.
// The toolkit's notes about the missing desktop session mean nothing to a script
// that asked for images; only its errors are passed on.
void ErrorsOnly(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "velk-batch: %s\n", message.toLocal8Bit().constData());
}

std::unique_ptr<QApplication> OffscreenApplication() {
    if (QCoreApplication::instance() != nullptr)
        return nullptr;
    qInstallMessageHandler(ErrorsOnly);
    static int argc = 3;
    static char name[] = "velk-batch";
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool velk_write_plot_images(
    const velk::PlotImageRequest& request, std::string& error) {
    const std::unique_ptr<QApplication> app = OffscreenApplication();
    const QDir dir(QString::fromStdString(request.directory));
    for (velk::PlotKind kind : velk::kPlotKinds) {
        const QString path =
            dir.filePath(QString::fromLatin1(velk::PlotFileStem(kind)) + QStringLiteral(".png"));
        QString why;
        if (!velk::SavePlotImage(kind, {request.summaries, request.fit, false}, path, why)) {
            error = why.toStdString();
            return false;
        }
    }
    return true;
}
