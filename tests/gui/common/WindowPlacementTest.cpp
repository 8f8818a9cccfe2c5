// Where the windows open on common laptop and desktop screens, judged against every
// place the screen allows.
#include "gui/common/WindowPlacement.h"

#include <gtest/gtest.h>

#include <QString>

namespace velk {

namespace {

// Frames as the windows have them on a desktop with a title bar of 36 px.
constexpr QSize kProcessingFrame(724, 574);
constexpr QSize kStatisticsFrame(751, 693);
constexpr QSize kQualityFrame(908, 456);
constexpr QSize kPlotsFrame(988, 716);
// The least each can be cut to; the statistics window keeps its size.
constexpr QSize kSmallestQuality(420, 260);
constexpr QSize kSmallestPlots(720, 560);
// Height taken off the bottom of the screen by area(), so the 1366x768 laptop gives a 1366x728
// area.
constexpr int kPanel = 40;

// Controls inside their window's frame.
QRect ProcessButton(const QRect& processing) {
    // All three controls are offsets from their window's top-left corner, so they move with the
    // frame in every Case.
    return QRect(processing.topLeft() + QPoint(12, 300), QSize(80, 30));
}
QRect CorrectionsGroup(const QRect& processing) {
    return QRect(processing.topLeft() + QPoint(12, 180), QSize(360, 110));
}
QRect StatisticsButtons(const QRect& statistics) {
    return QRect(statistics.topLeft() + QPoint(655, 40), QSize(85, 160));
}

// Whether any place of `size` inside `area` meets none of `obstacles`.
bool AnyPlaceClearOf(const QRect& area, const QSize& size, const QList<QRect>& obstacles) {
    // Tries every top-left corner at which the whole size fits. QRect right() and bottom() are
    // inclusive, hence the "- 1". It returns at the first clear place; with no obstacles that is
    // the first fitting place. If the size is larger than the area, no place is tried and the
    // result is false.
    for (int y = area.top(); y + size.height() - 1 <= area.bottom(); ++y) {
        for (int x = area.left(); x + size.width() - 1 <= area.right(); ++x) {
            const QRect place(QPoint(x, y), size);
            bool clear = true;
            for (const QRect& obstacle : obstacles)
                clear = clear && !place.intersects(obstacle);
            if (clear)
                return true;
        }
    }
    return false;
}

// True when the list is empty.
bool ClearOf(const QRect& place, const QList<QRect>& obstacles) {
    for (const QRect& obstacle : obstacles) {
        if (place.intersects(obstacle))
            return false;
    }
    return true;
}

// What every placement must do, whatever the screen.
void ExpectGoodPlace(const WindowPlacement& placement, const QRect& place) {
    // `size` is the frame clipped to the area. `least` is the smallest frame clipped to `size`, or
    // `size` itself for a window that keeps its size. For example, plots on a 1280x680 area give a
    // size of 988x680 and a least of 720x560.
    const QSize size = placement.frame.boundedTo(placement.area.size());
    const QSize least =
        placement.smallestFrame.isEmpty() ? size : placement.smallestFrame.boundedTo(size);
    EXPECT_TRUE(placement.area.contains(place)) << "off the screen";
    EXPECT_TRUE(place.width() <= size.width() && place.height() <= size.height()) << "too large";
    EXPECT_TRUE(place.width() >= least.width() && place.height() >= least.height()) << "too small";
    const QList<QRect>& controls = placement.keepInView;
    // Only the first control is a hard rule. It must stay uncovered whenever even a window of
    // least size could avoid it, while the others count only when a full-size window could avoid
    // them all.
    if (!controls.isEmpty() && AnyPlaceClearOf(placement.area, least, {controls.first()})) {
        EXPECT_FALSE(place.intersects(controls.first())) << "covers the control needed next";
    }
    if (AnyPlaceClearOf(placement.area, size, controls)) {
        EXPECT_TRUE(ClearOf(place, controls)) << "covers a control it could leave in view";
        EXPECT_EQ(place.size(), size) << "cut smaller than it needs to be";
    }
    // The opener is avoided only when that is possible together with every control, so keeping a
    // control in view comes before keeping the opener in view.
    QList<QRect> all = controls;
    all.append(placement.opener);
    if (AnyPlaceClearOf(placement.area, size, all)) {
        EXPECT_TRUE(ClearOf(place, all)) << "covers the window it comes from";
    }
    // This spot has the same top as the chosen place and starts one pixel past the opener's
    // inclusive right edge. If it is on the screen and clear of the controls, the placement must
    // use it.
    const QRect rightOfOpener(QPoint(placement.opener.right() + 1, place.top()), size);
    if (placement.area.contains(rightOfOpener) && ClearOf(rightOfOpener, controls)) {
        EXPECT_EQ(place.left(), placement.opener.right() + 1) << "not right of its opener";
    }
}

struct Screen {
    QSize size;
};

struct Case {
    Screen screen;
    // Where the processing window's frame is, as a fraction of the room the screen
    // leaves around it.
    double across;
    double down;
};

// across = 0 puts the frame at the left edge and 1 at the right. On the laptop area the room is
// 1366 - 724 = 642 px, so 0.5 gives x = 321.
QRect ProcessingFrame(const Case& c, const QRect& area) {
    const QSize size = kProcessingFrame.boundedTo(area.size());
    const int x = area.left() + static_cast<int>(c.across * (area.width() - size.width()));
    const int y = area.top() + static_cast<int>(c.down * (area.height() - size.height()));
    return QRect(QPoint(x, y), size);
}

class WindowPlacementTest : public ::testing::TestWithParam<Case> {
  protected:
    QRect area() const {
        const QSize screen = GetParam().screen.size;
        return QRect(0, 0, screen.width(), screen.height() - kPanel);
    }
};

TEST_P(WindowPlacementTest, StatisticsLeaveProcessInView) {
    const QRect processing = ProcessingFrame(GetParam(), area());
    // Given as area, frame, smallest frame, opener and controls to keep in view. The empty
    // smallest frame makes ExpectGoodPlace take the full size as the least.
    const WindowPlacement statistics{
        area(), kStatisticsFrame, {}, processing, {ProcessButton(processing)}};
    ExpectGoodPlace(statistics, statistics.frameGeometry());
}

TEST_P(WindowPlacementTest, QualityLeavesCorrectionsInView) {
    const QRect processing = ProcessingFrame(GetParam(), area());
    // Statistics is placed the same way as in the test above, so quality is judged against where
    // statistics actually opens.
    const QRect statistics =
        WindowPlacement{area(), kStatisticsFrame, {}, processing, {ProcessButton(processing)}}
            .frameGeometry();
    // The corrections group comes first, so it is the control that must stay visible even when
    // quality has to be cut to its least size.
    const WindowPlacement quality{area(),
                                  kQualityFrame,
                                  kSmallestQuality,
                                  statistics,
                                  {CorrectionsGroup(processing), StatisticsButtons(statistics)}};
    ExpectGoodPlace(quality, quality.frameGeometry());
}

TEST_P(WindowPlacementTest, PlotsLeaveStatisticsButtonsInView) {
    const QRect processing = ProcessingFrame(GetParam(), area());
    const QRect statistics =
        WindowPlacement{area(), kStatisticsFrame, {}, processing, {ProcessButton(processing)}}
            .frameGeometry();
    const WindowPlacement plots{
        area(), kPlotsFrame, kSmallestPlots, statistics, {StatisticsButtons(statistics)}};
    ExpectGoodPlace(plots, plots.frameGeometry());
}

// A window with nothing to keep in view, such as the review window, still opens on
// the screen, beside its opener where there is room.
TEST_P(WindowPlacementTest, ReviewOnTheScreen) {
    const QRect processing = ProcessingFrame(GetParam(), area());
    const WindowPlacement review{area(), QSize(925, 725), {}, processing, {}};
    ExpectGoodPlace(review, review.frameGeometry());
}

// The screen: the statistics window right of the processing window ran
// 103 px past the right edge.
TEST(WindowPlacement, StatisticsNoLongerRunPastTheRightEdge) {
    // The processing window sits at the top-left of a 1366x728 area. Statistics must end within
    // the right edge and still avoid the Process button.
    const QRect area(0, 0, 1366, 728);
    const QRect processing(QPoint(0, 0), kProcessingFrame);
    const QRect place =
        WindowPlacement{area, kStatisticsFrame, {}, processing, {ProcessButton(processing)}}
            .frameGeometry();
    EXPECT_LE(place.right(), area.right());
    EXPECT_FALSE(place.intersects(ProcessButton(processing)));
}

constexpr Screen kLaptop{QSize(1366, 768)};
constexpr Screen kSmallLaptop{QSize(1280, 720)};
constexpr Screen kDesktop{QSize(1920, 1080)};

// Gives names such as "1366_768_at_50_50". gtest names allow only letters, digits and underscores,
// so the fractions become whole percents.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    const QSize screen = c.screen.size;
    return QStringLiteral("%1_%2_at_%3_%4")
        .arg(screen.width())
        .arg(screen.height())
        .arg(static_cast<int>(c.across * 100))
        .arg(static_cast<int>(c.down * 100))
        .toStdString();
}

// Each screen is tried with the processing window in its centre and in corners of the room around
// it.
INSTANTIATE_TEST_SUITE_P(Screens, WindowPlacementTest,
                         ::testing::Values(Case{kLaptop, 0, 0}, Case{kLaptop, 0.5, 0.5},
                                           Case{kLaptop, 1, 1}, Case{kLaptop, 1, 0},
                                           Case{kLaptop, 0, 1}, Case{kSmallLaptop, 0, 0},
                                           Case{kSmallLaptop, 0.5, 0.5}, Case{kSmallLaptop, 1, 1},
                                           Case{kSmallLaptop, 1, 0}, Case{kDesktop, 0, 0},
                                           Case{kDesktop, 0.5, 0.5}, Case{kDesktop, 1, 1},
                                           Case{kDesktop, 0, 1}),
                         CaseName);

}  // namespace

}  // namespace velk
