#include "WindowPlacement.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace velk {

namespace {

// The coordinates where a window's edge meets an obstacle's or the area's edge. A
// place clear of the obstacles, slid left and then up until it stops, ends on one
// of them, so trying them all misses no clear place.
QList<int> EdgeStops(int areaStart, int areaEnd, int length, const QList<QPair<int, int>>& spans) {
    QList<int> stops{areaStart, areaEnd + 1 - length};
    for (const auto& [start, end] : spans) {
        stops.append(end + 1);
        stops.append(start - length);
        stops.append(start);
    }
    QList<int> inside;
    for (int stop : stops) {
        const int clamped = std::clamp(stop, areaStart, std::max(areaStart, areaEnd + 1 - length));
        if (!inside.contains(clamped))
            inside.append(clamped);
    }
    return inside;
}

}  // namespace

struct WindowPlacement::Score {
    int controlsInView = 0;  // how many of the controls, from the first, stay clear
    int sizeRank = 0;        // 0 for the whole window, more as it is cut smaller
    bool openerInView = false;
    int side = 0;      // 4 right of the opener, 3 below, 2 left, 1 above, 0 over
    int distance = 0;  // from the opener's right side, as the eye goes

    auto key() const {
        return std::make_tuple(controlsInView, -sizeRank, openerInView, side, -distance);
    }
};

QRect WindowPlacement::frameGeometry() const {
    const QList<QSize> tried = sizes();
    QRect best;
    Score bestScore;
    bool first = true;
    for (int rank = 0; rank < tried.size(); ++rank) {
        for (const QRect& place : places(tried[rank])) {
            const Score s = score(place, rank);
            if (first || s.key() > bestScore.key()) {
                best = place;
                bestScore = s;
                first = false;
            }
        }
    }
    return best;
}

// The whole window first; then cut to the room beside each control, as far as the
// smallest size allows, the larger first.
QList<QSize> WindowPlacement::sizes() const {
    const QSize whole = frame.boundedTo(area.size());
    const QSize least = smallestFrame.isEmpty() ? whole : smallestFrame.boundedTo(whole);
    QList<QSize> found{whole};
    const auto add = [&](int width, int height) {
        const QSize size = QSize(width, height).expandedTo(least).boundedTo(whole);
        if (!found.contains(size))
            found.append(size);
    };
    for (const QRect& control : keepInView) {
        add(area.right() - control.right(), whole.height());
        add(control.left() - area.left(), whole.height());
        add(whole.width(), area.bottom() - control.bottom());
        add(whole.width(), control.top() - area.top());
    }
    std::stable_sort(found.begin() + 1, found.end(), [](const QSize& a, const QSize& b) {
        return a.width() * a.height() > b.width() * b.height();
    });
    return found;
}

QList<QRect> WindowPlacement::places(const QSize& size) const {
    QList<QPair<int, int>> columns{{opener.left(), opener.right()}};
    QList<QPair<int, int>> rows{{opener.top(), opener.bottom()}};
    for (const QRect& control : keepInView) {
        columns.append({control.left(), control.right()});
        rows.append({control.top(), control.bottom()});
    }
    QList<QRect> found;
    for (int x : EdgeStops(area.left(), area.right(), size.width(), columns)) {
        for (int y : EdgeStops(area.top(), area.bottom(), size.height(), rows))
            found.append(QRect(QPoint(x, y), size));
    }
    return found;
}

WindowPlacement::Score WindowPlacement::score(const QRect& place, int sizeRank) const {
    Score s;
    s.sizeRank = sizeRank;
    while (s.controlsInView < keepInView.size() && !place.intersects(keepInView[s.controlsInView]))
        ++s.controlsInView;
    s.openerInView = !place.intersects(opener);
    if (place.left() == opener.right() + 1)
        s.side = 4;
    else if (place.top() == opener.bottom() + 1)
        s.side = 3;
    else if (place.right() == opener.left() - 1)
        s.side = 2;
    else if (place.bottom() == opener.top() - 1)
        s.side = 1;
    s.distance =
        std::abs(place.left() - (opener.right() + 1)) + std::abs(place.top() - opener.top());
    return s;
}

}  // namespace velk
