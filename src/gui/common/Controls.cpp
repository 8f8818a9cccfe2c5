/*
 * Factory functions that create the shared controls, each given an object name and, when the
 * lookup by form, name and index finds one, a tooltip. Value boxes are read-only and take focus
 * only by clicking, so Tab moves between the editable controls. Captions and separators may be
 * left unnamed, and then they get no tooltip. The help display is built hidden with the
 * data-format text, and HelpButtonCaption gives the matching toggle caption.
 */
#include "Controls.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "HelpText.h"
#include "ToolTips.h"
#include "WindowTools.h"

namespace velk {

namespace {

constexpr qreal kHelpPoints = 8.25;

// Returns the same control it was given, so each factory can name and return it in one expression;
// an empty tip leaves the control without a tooltip.
template <typename Control>
Control* Named(Control* control, const char* form, const QString& name, int index = -1) {
    SetControlName(control, name, index);
    const QString tip = ToolTip(form, name, index);
    if (!tip.isEmpty())
        control->setToolTip(tip);
    return control;
}

}  // namespace

QPushButton* MakeButton(const char* form, const QString& name, const QString& caption,
                        QWidget* parent) {
    return Named(new QPushButton(caption, parent), form, name);
}

QCheckBox* MakeCheckBox(const char* form, const QString& name, const QString& caption,
                        QWidget* parent) {
    return Named(new QCheckBox(caption, parent), form, name);
}

QLineEdit* MakeValueBox(const char* form, const QString& name, const QString& text, QWidget* parent,
                        int index) {
    auto* box = Named(new QLineEdit(text, parent), form, name, index);
    box->setReadOnly(true);
    // Tab goes from control to control; a figure is still selected with the mouse.
    box->setFocusPolicy(Qt::ClickFocus);
    return box;
}

QLineEdit* MakeInputBox(const char* form, const QString& name, const QString& text,
                        QWidget* parent) {
    return Named(new QLineEdit(text, parent), form, name);
}

QLabel* MakeCaption(const char* form, const QString& name, const QString& text, QWidget* parent,
                    int index, int points) {
    auto* label = new QLabel(text, parent);
    // An unnamed caption gets neither an object name nor a tooltip.
    if (!name.isEmpty())
        Named(label, form, name, index);
    // A point size of zero or less keeps the inherited font size.
    if (points > 0) {
        QFont font = label->font();
        font.setPointSize(points);
        label->setFont(font);
    }
    return label;
}

QFrame* MakeSeparator(const QString& name, QWidget* parent) {
    auto* line = new QFrame(parent);
    if (!name.isEmpty())
        SetControlName(line, name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QPlainTextEdit* MakeHelpDisplay(QWidget* parent) {
    auto* help = new QPlainTextEdit(parent);
    SetControlName(help, QStringLiteral("HelpDisplay"));
    help->setReadOnly(true);
    help->setLineWrapMode(QPlainTextEdit::NoWrap);
    help->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    help->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    help->setFont(FixedPitchFont(kHelpPoints));
    // Tab stops every eight characters, as the text was laid out for.
    help->setTabStopDistance(8 * QFontMetricsF(help->font()).horizontalAdvance(QLatin1Char(' ')));
    // The text keeps the board software's CR LF line ends; the box wants LF, and the
    // last line end would show as an empty line.
    QString text = QString::fromStdString(DataFormatHelpText());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Only one final line end is removed, so a text ending in a blank line keeps it.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    help->setPlainText(text);
    // The display starts hidden.
    help->hide();
    return help;
}

QString HelpButtonCaption(bool helpShown) {
    return helpShown ? QStringLiteral("Close Help") : QStringLiteral("Help");
}

}  // namespace velk
