// The plot drawing for velk-batch, loaded by it only when images are asked for.
#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

extern "C" __attribute__((visibility("default"))) bool velk_draw_plot_images(
    const velk::PlotImageRequest& request, std::vector<std::string>& images, std::string& error) {
    const std::unique_ptr<QApplication> app = OffscreenApplication();
    images.clear();
    for (velk::PlotKind kind : velk::kPlotKinds) {
        velk::PlotSource source;
        source.summaries = request.summaries;
        source.fit = request.fit;
        source.flux = request.studies.flux;
        source.tof = request.studies.tof;
        source.rateStretches = request.rateStretches;
        const QByteArray png = velk::PlotPng(kind, source);
        if (png.isEmpty()) {
            error = std::string("Cannot draw the ") + velk::PlotFileStem(kind) + " plot image.";
            return false;
        }
        images.emplace_back(png.constData(), static_cast<std::size_t>(png.size()));
    }
    return true;
}
