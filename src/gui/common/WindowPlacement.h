#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace velk {

// Where a window opens, worked out from rectangles only, so that it can be tried on
// any screen without one. Every rectangle is in screen coordinates and includes the
// window frame.
struct WindowPlacement {
    // The screen less its panels.
    QRect area;
    // The new window with its frame; a window larger than the area is cut to it.
    QSize frame;
    // The least the window can be cut to, frame included, to leave the controls in
    // view; an empty size is the frame's own.
    QSize smallestFrame;
    // The window it is opened from.
    QRect opener;
    // The controls the user needs next, most needed first.
    QList<QRect> keepInView;

    // The new window's frame, wholly inside the area. It leaves in view as many of
    // the controls as it can, the most needed first, cut smaller only where that
    // leaves more of them in view; then, where it can, the whole opener; then it
    // lies right of, below, left of or above the opener, in that order, else
    // nearest to its right side.
    QRect frameGeometry() const;

  private:
    struct Score;

    QList<QSize> sizes() const;
    QList<QRect> places(const QSize& size) const;
    Score score(const QRect& place, int sizeRank) const;
};

}  // namespace velk
