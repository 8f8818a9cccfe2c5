#pragma once

#include <QObject>
#include <QPointer>
#include <QPushButton>

class QWidget;

namespace velk {

// Enter in a window presses its focused button, else its default button: the
// windows are plain widgets, where Qt leaves Enter to dialogs. A list keeps Enter
// for its own items.
class EnterPressesButton : public QObject {
    Q_OBJECT
  public:
    // Watches `window`'s keys for as long as it lives; `defaultButton` may be null.
    EnterPressesButton(QWidget* window, QPushButton* defaultButton);

    void setDefaultButton(QPushButton* button) { defaultButton_ = button; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPushButton* buttonToPress() const;

    QWidget* window_;
    QPointer<QPushButton> defaultButton_;
};

}  // namespace velk
