#pragma once

#include <QString>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace velk {

// The one set of widget makers every window builds with. Each control gets its
// documented name as its objectName ("name" or "name_index" for an element of a
// control array) and the tooltip of the shared table for `form`.

QPushButton* MakeButton(const char* form, const QString& name, const QString& caption,
                        QWidget* parent = nullptr);
QCheckBox* MakeCheckBox(const char* form, const QString& name, const QString& caption,
                        QWidget* parent = nullptr);
// A read-only box for a figure, showing `text` until it is filled.
QLineEdit* MakeValueBox(const char* form, const QString& name, const QString& text,
                        QWidget* parent = nullptr, int index = -1);
// An editable box for the user's input.
QLineEdit* MakeInputBox(const char* form, const QString& name, const QString& text,
                        QWidget* parent = nullptr);
// A caption; a `points` size above 0 sets its font size.
QLabel* MakeCaption(const char* form, const QString& name, const QString& text,
                    QWidget* parent = nullptr, int index = -1, int points = 0);
// A sunken line across a window.
QFrame* MakeSeparator(const QString& name = {}, QWidget* parent = nullptr);

// The help display of the review and statistics windows: the input format's
// description, fixed pitch, tab stops every eight characters, hidden at first.
QPlainTextEdit* MakeHelpDisplay(QWidget* parent);
// The caption of the button that shows and hides it.
QString HelpButtonCaption(bool helpShown);

}  // namespace velk
