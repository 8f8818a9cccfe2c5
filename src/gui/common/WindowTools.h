#pragma once

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <string>

#include "batch/PathCheck.h"

class QLayout;
class QWidget;

namespace velk {

// True when every printable ASCII character advances by the same width in `font`,
// which is what the column layouts need. Some fonts that are fixed pitch do not say
// so in the way Qt reads, so this is measured rather than asked.
bool HasEqualAsciiAdvances(const QFont& font);

// A font of `pointSize` points whose ASCII characters all advance alike: "Courier
// New" where it is installed, else the system's fixed-pitch font, else the first
// installed family that is; the system's fixed-pitch font when none is.
QFont FixedPitchFont(qreal pointSize);

// Prints the window's image on the default printer; where no printer is set up
// it offers to save the image as a PDF file instead, never over `runFiles`.
void PrintWindow(QWidget* window, const RunFiles& runFiles = {});

// Writes the window's image, scaled to an A4 page, to a PDF file. False, with a
// message in `error` when one is given, when the file cannot be written or is
// one of `runFiles`, which is then left as it was.
bool SaveWindowAsPdf(QWidget* window, const QString& path, QString* error = nullptr,
                     const RunFiles& runFiles = {});

// The message refusing a save to `path` when it is one of `runFiles`; empty when
// the path is free.
QString RunFileConflict(const QString& path, const RunFiles& runFiles);

// Places a window that `opener` opens wholly inside the available area of the
// opener's screen, frame included, clear of `keepInView` (controls' rectangles on
// the screen, the most needed first) where it can be; see WindowPlacement.
void PlaceWindow(QWidget* window, const QWidget* opener, const QList<QRect>& keepInView = {});

// PlaceWindow from the window of `keepInView`, leaving that control in view.
void PlaceClearOf(QWidget* window, const QWidget* keepInView);

// A widget's or a layout's rectangle on the screen.
QRect ScreenRect(const QWidget* widget);
QRect ScreenRect(const QLayout* layout);

// Hides a window so that it is shown again where it was: a window manager places a
// window anew unless its place was set.
void HideKeepingPlace(QWidget* window);

// Closes up the rows of every layout in the window, so that a tall form of
// figures fits a small laptop screen.
void TightenRows(QWidget* window);

// Gives a widget its control name, "name" or "name_index" for an array element.
void SetControlName(QWidget* widget, const QString& name, int index = -1);

}  // namespace velk
