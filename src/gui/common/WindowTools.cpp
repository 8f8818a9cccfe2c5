/*
 * Prints or saves a window's image, picks a font whose ASCII glyphs measure alike, and places a
 * new window on screen clear of chosen controls. PrintWindow uses the default printer. When none
 * is set up it asks for a PDF name, then goes through RunFileConflict, a replace question and
 * SaveWindowAsPdf; both paths draw the window's grab through PaintImage. PlaceWindow turns widgets
 * into frame-inclusive screen rectangles, estimating the window manager's frame, lets
 * WindowPlacement choose the frame, and converts that back to the widget's own size and position.
 * The other helpers name controls, close up layout spacing and hide a window without losing its
 * place.
 */
#include "WindowTools.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHash>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "WindowPlacement.h"
#include "batch/PathCheck.h"

namespace velk {

namespace {

const QString kPrintCaption = QStringLiteral("Print");
const QString kCourierNew = QStringLiteral("Courier New");
// Room for a window manager's title bar and borders before a window has them.
const QMargins kTitleBarAllowance(4, 32, 4, 4);
// The widest frame margin that KnownFrame accepts; a wider or negative difference is taken as a
// frame not yet settled.
constexpr int kLargestFrame = 64;

// The typewriter hint and fixed-pitch flag steer font matching towards a monospace face when the
// family is missing, and FixedPitchFont measures candidates through this same function, so the
// font it tests is the font it returns.
QFont FontOf(const QString& family, qreal pointSize) {
    QFont font(family);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(pointSize);
    return font;
}

// Draws the image as large as the printable area allows, keeping its shape; a
// wide window goes on a landscape page.
bool PaintImage(QPrinter& printer, const QPixmap& image) {
    // The orientation is set before the painter begins, so the viewport read below already has the
    // page's shape.
    printer.setPageOrientation(image.width() > image.height() ? QPageLayout::Landscape
                                                              : QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect page = painter.viewport();
    // Scaling keeps the image's proportions. An 800×600 grab on a 9000×6500 viewport scales by
    // min(11.25, 10.83) to about 8667×6500, drawn from the top left rather than centred.
    const QSize size = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(page.topLeft(), size), image);
    // The result of end() tells whether the output was finished, and a false result makes the
    // callers report a failure.
    return painter.end();
}

bool PrintOnDefaultPrinter(QWidget* window, const QPrinterInfo& info) {
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(window->windowTitle());
    // The grab is taken now, so the image shows the window as it is when printing is asked for.
    if (PaintImage(printer, window->grab()))
        return true;
    QMessageBox::warning(
        window, kPrintCaption,
        QStringLiteral("The window could not be printed on \"%1\".").arg(info.printerName()));
    return false;
}

// A name typed without any ending gets ".pdf", so that the file written is the one
// the checks below are about; a name with an ending is taken as typed.
QString WithPdfSuffix(const QString& path) {
    // "run" becomes "run.pdf", while "run.PDF" and "notes.txt" are kept as typed.
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".pdf") : path;
}

bool AgreedToReplace(QWidget* window, const QString& path) {
    if (!QFileInfo::exists(path))
        return true;
    // No is the default button, so pressing Enter keeps the existing file.
    return QMessageBox::question(
               window, kPrintCaption,
               QStringLiteral("\"%1\" already exists. Do you want to replace it?").arg(path),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void OfferPdfInstead(QWidget* window, const RunFiles& runFiles) {
    const auto answer = QMessageBox::question(
        window, kPrintCaption,
        QStringLiteral("No printer is set up. Save the window's image as a PDF file instead?"));
    if (answer != QMessageBox::Yes)
        return;
    // The dialog asks nothing itself: a file of the run is refused before anyone
    // is asked whether to replace it.
    const QString chosen = QFileDialog::getSaveFileName(window, QStringLiteral("Save as PDF"),
                                                        QString(), QStringLiteral("PDF (*.pdf)"),
                                                        nullptr, QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return;
    const QString path = WithPdfSuffix(chosen);
    // The run-file check comes before the replace question, so nobody is asked to replace a file
    // that would be refused anyway.
    QString error = RunFileConflict(path, runFiles);
    if (error.isEmpty() && !AgreedToReplace(window, path))
        return;
    // SaveWindowAsPdf checks again and fills `error` on a write failure, so the warning below
    // shows either the conflict or the write error; declining to replace returns with no message.
    if (error.isEmpty() && SaveWindowAsPdf(window, path, &error, runFiles))
        return;
    QMessageBox::warning(window, kPrintCaption, error);
}

}  // namespace

bool HasEqualAsciiAdvances(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal space = metrics.horizontalAdvance(QLatin1Char(' '));
    // All 94 characters from '!' to '~' must match the space's advance exactly, and the final test
    // rejects a font whose metrics are all zero.
    for (char c = '!'; c <= '~'; ++c) {
        if (metrics.horizontalAdvance(QLatin1Char(c)) != space)
            return false;
    }
    return space > 0;
}

QFont FixedPitchFont(qreal pointSize) {
    // Measured once per size: a family that is fixed pitch at one size may be
    // hinted apart at another.
    static QHash<qreal, QString> chosen;
    // A size measured before reuses its family without measuring again.
    const auto known = chosen.constFind(pointSize);
    if (known != chosen.constEnd())
        return FontOf(*known, pointSize);
    const QStringList families = QFontDatabase::families();
    // The candidates are tried in order: Courier New if installed (matched in any case), the
    // system fixed font, families flagged fixed pitch, then every family. A family may appear more
    // than once, which only repeats a measurement.
    QStringList candidates;
    if (families.contains(kCourierNew, Qt::CaseInsensitive))
        candidates << kCourierNew;
    candidates << QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    for (const QString& family : families) {
        if (QFontDatabase::isFixedPitch(family))
            candidates << family;
    }
    candidates << families;  // the flag can be missing from a font that is fixed pitch
    // This fallback is kept when no candidate measures alike.
    QString family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    for (const QString& candidate : candidates) {
        if (HasEqualAsciiAdvances(FontOf(candidate, pointSize))) {
            family = candidate;
            break;
        }
    }
    // The fallback is cached as well, so a size with no suitable family is not searched again.
    chosen.insert(pointSize, family);
    return FontOf(family, pointSize);
}

void PrintWindow(QWidget* window, const RunFiles& runFiles) {
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    // The print result is not used here: the failing path has already shown its own warning.
    if (printer.isNull())
        OfferPdfInstead(window, runFiles);
    else
        PrintOnDefaultPrinter(window, printer);
}

QString RunFileConflict(const QString& path, const RunFiles& runFiles) {
    const RunFileRole role = RunFileOf(path.toStdString(), runFiles);
    if (role == RunFileRole::None)
        return {};
    return QStringLiteral(
               "\"%1\" is a file of this run (%2); choose another name. "
               "Nothing was saved.")
        .arg(path, role == RunFileRole::Input ? QStringLiteral("the input log")
                                              : QStringLiteral("an output file"));
}

bool SaveWindowAsPdf(QWidget* window, const QString& path, QString* error,
                     const RunFiles& runFiles) {
    // The conflict is checked here as well as in OfferPdfInstead, so a direct caller cannot
    // overwrite a run file either; `error` may be null.
    const QString conflict = RunFileConflict(path, runFiles);
    if (!conflict.isEmpty()) {
        if (error != nullptr)
            *error = conflict;
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(window->windowTitle());
    printer.setOutputFileName(path);
    if (PaintImage(printer, window->grab()))
        return true;
    if (error != nullptr)
        *error = QStringLiteral("The file \"%1\" could not be written.")
                     .arg(QFileInfo(path).absoluteFilePath());
    return false;
}

namespace {

// The frame the window manager has given the window; none while it is still framing
// it, when the two rectangles do not yet agree.
QMargins KnownFrame(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    // A frame of (100,70)-(909,709) around a client area of (104,100)-(905,705) gives margins 4,
    // 30, 4, 4, all within 0..64, so it is accepted. Before framing, the two rectangles are equal
    // and the margins are all zero.
    const QMargins margins(inside.left() - frame.left(), inside.top() - frame.top(),
                           frame.right() - inside.right(), frame.bottom() - inside.bottom());
    const auto plausible = [](int margin) { return margin >= 0 && margin <= kLargestFrame; };
    const bool known = plausible(margins.left()) && plausible(margins.top()) &&
                       plausible(margins.right()) && plausible(margins.bottom());
    return known ? margins : QMargins();
}

// The frame around a window: its own once the window manager has given it one, else
// the opener's, else room for a title bar.
QMargins FrameMargins(const QWidget* window, const QWidget* opener) {
    if (window->isVisible() && !KnownFrame(window).isNull())
        return KnownFrame(window);
    // The opener's frame stands in when this window has none yet. Passing the opener as its own
    // opener falls back straight to the title-bar allowance.
    const QMargins openers = KnownFrame(opener);
    return openers.isNull() ? kTitleBarAllowance : openers;
}

}  // namespace

void PlaceWindow(QWidget* window, const QWidget* opener, const QList<QRect>& keepInView) {
    const QScreen* screen = opener->screen();
    if (screen == nullptr)
        return;
    // A window not yet shown takes its size from its layout only when shown.
    window->ensurePolished();
    // A size set earlier, by code or by the user, marks the window as resized and is kept.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QMargins margins = FrameMargins(window, opener->window());
    // The larger of the layout's minimum and the explicit minimum keeps the cut window from going
    // below what its contents need.
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    const QWidget* openerWindow = opener->window();
    const QRect openerFrame =
        openerWindow->geometry().marginsAdded(FrameMargins(openerWindow, openerWindow));
    const WindowPlacement placement{screen->availableGeometry(), window->size().grownBy(margins),
                                    least.grownBy(margins), openerFrame, keepInView};
    const QRect frame = placement.frameGeometry();
    // The chosen frame less the margins is the client size; the window is resized only when the
    // placement changed it.
    const QSize inside = frame.size().shrunkBy(margins);
    if (inside != window->size())
        window->resize(inside);
    // move() places a window by the top left of its frame, so the frame's corner is passed as it
    // is.
    window->move(frame.topLeft());
}

void PlaceClearOf(QWidget* window, const QWidget* keepInView) {
    PlaceWindow(window, keepInView->window(), {ScreenRect(keepInView)});
}

QRect ScreenRect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QRect ScreenRect(const QLayout* layout) {
    // A layout's geometry is in its parent widget's coordinates, so the parent maps it to the
    // screen.
    const QWidget* owner = layout->parentWidget();
    const QRect local = layout->geometry();
    return QRect(owner->mapToGlobal(local.topLeft()), local.size());
}

void HideKeepingPlace(QWidget* window) {
    // The position is read before hiding and set again afterwards, which marks the place as set.
    const QPoint place = window->pos();
    window->hide();
    window->move(place);
}

void TightenRows(QWidget* window) {
    constexpr int kRowGap = 2;
    for (QLayout* layout : window->findChildren<QLayout*>()) {
        // Grids lose only their vertical spacing, so columns keep their gaps; horizontal box
        // layouts are left as they are.
        if (auto* grid = qobject_cast<QGridLayout*>(layout))
            grid->setVerticalSpacing(kRowGap);
        else if (auto* column = qobject_cast<QVBoxLayout*>(layout))
            column->setSpacing(kRowGap);
    }
    if (QLayout* top = window->layout()) {
        const QMargins m = top->contentsMargins();
        // The top layout keeps its side margins, and its top and bottom margins become 6.
        top->setContentsMargins(m.left(), kRowGap * 3, m.right(), kRowGap * 3);
    }
}

void SetControlName(QWidget* widget, const QString& name, int index) {
    // For example "gate" with index 2 becomes "gate_2", and index -1 gives "gate".
    widget->setObjectName(index < 0 ? name : name + QLatin1Char('_') + QString::number(index));
}

}  // namespace velk
