#pragma once

#include <QString>
#include <QStringList>

namespace velk {

// The commands sent from the capture window, browsed with Up and Down as in a
// shell: Up goes to older commands, Down back towards the newest and then to
// what was being typed before browsing began.
class CommandHistory {
  public:
    explicit CommandHistory(int capacity = 100) : capacity_(capacity) {}

    // A command that was sent. The same command twice in a row is kept once; the
    // oldest is dropped beyond the capacity. Browsing starts again at the newest.
    void add(const QString& command);

    // The command older than the one shown, or `shown` itself at the oldest.
    // `shown` is what the box holds; when browsing begins it is kept as the draft.
    QString older(const QString& shown);
    // The command newer than the one shown; after the newest, the draft.
    QString newer(const QString& shown);

    const QStringList& commands() const { return commands_; }

  private:
    bool browsing() const { return position_ < commands_.size(); }

    int capacity_;
    QStringList commands_;  // oldest first
    qsizetype position_ = 0;
    QString draft_;
};

}  // namespace velk
