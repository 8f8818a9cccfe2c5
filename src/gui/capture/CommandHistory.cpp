/*
 * Keeps sent commands and a browsing position into them: add puts the position past the newest,
 * older and newer move it, and older saves the box's text as the draft when browsing starts.
 */
#include "CommandHistory.h"

namespace velk {

void CommandHistory::add(const QString& command) {
    if (command.isEmpty())
        return;
    if (commands_.isEmpty() || commands_.constLast() != command)
        commands_.append(command);
    while (commands_.size() > capacity_)
        commands_.removeFirst();
    position_ = commands_.size();
    draft_.clear();
}

QString CommandHistory::older(const QString& shown) {
    if (!browsing())
        draft_ = shown;
    if (position_ == 0)
        return shown;
    --position_;
    return commands_.at(position_);
}

QString CommandHistory::newer(const QString& shown) {
    if (!browsing())
        return shown;
    ++position_;
    // Stepping past the newest ends browsing and gives back the saved draft.
    return browsing() ? commands_.at(position_) : draft_;
}

}  // namespace velk
