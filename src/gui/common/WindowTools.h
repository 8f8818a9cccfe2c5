#pragma once

#include <QFont>
#include <QString>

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
// it offers to save the image as a PDF file instead.
void PrintWindow(QWidget* window);

// Writes the window's image, scaled to an A4 page, to a PDF file. False, with a
// message in `error` when one is given, when the file cannot be written.
bool SaveWindowAsPdf(QWidget* window, const QString& path, QString* error = nullptr);

// Gives a widget its control name, "name" or "name_index" for an array element.
void SetControlName(QWidget* widget, const QString& name, int index = -1);

}  // namespace velk
