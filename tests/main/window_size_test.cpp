#include "main/layout_scale.h"
#include "main/window_size.h"

#include <QFont>
#include <gtest/gtest.h>
#include <limits>

namespace horavane {

namespace {

TEST(LayoutScaleTest, OnlyALargerDesktopFontScalesTheDesign) {
    const struct {
        qreal points;
        qreal factor;
    } cases[] = {
        {9, 1.0},    {10, 1.0},       {11, 1.0}, // the desktops' own defaults
        {16.5, 1.5}, {18, 18.0 / 11}, {22, 2.0},
    };
    for (const auto& c : cases) {
        QFont font;
        font.setPointSizeF(c.points);
        EXPECT_DOUBLE_EQ(LayoutScale(FontPixels(font, 96)), c.factor) << c.points << " pt";
    }
    // A font chosen in pixels counts as it is, whatever the screen.
    QFont pixels;
    pixels.setPixelSize(22);
    EXPECT_DOUBLE_EQ(LayoutScale(FontPixels(pixels, 192)), 1.5);
    for (qreal nonsense : {0.0, -3.0, std::numeric_limits<qreal>::quiet_NaN()}) {
        EXPECT_EQ(LayoutScale(nonsense), 1.0);
    }
}

TEST(LayoutScaleTest, ControlsThatMeetStillMeet) {
    // Two controls side by side in the design, at a factor that rounds.
    const QRect left(16, 29, 28, 13);
    const QRect right(44, 29, 25, 13);
    for (qreal factor : {1.0, 1.25, 1.5, 1.636, 2.0}) {
        EXPECT_EQ(Scaled(left, factor).right() + 1, Scaled(right, factor).left()) << factor;
    }
    EXPECT_EQ(Scaled(QRect(152, 24, 425, 65), 1.0), QRect(152, 24, 425, 65));
    EXPECT_EQ(Scaled(QRect(152, 24, 425, 65), 2.0), QRect(304, 48, 850, 130));
}

TEST(WindowSizeTest, PlacedCentredOrWithItsTitleBarOnScreen) {
    const QRect laptop(0, 0, 1280, 800);
    const QRect belowAPanel(0, 27, 1280, 773);
    const struct {
        QSize frame;
        QRect available;
        QPoint expected;
    } cases[] = {
        {{640, 460}, laptop, {320, 170}},
        {{640, 460}, belowAPanel, {320, 183}},
        {{1280, 800}, laptop, {0, 0}},
        // Taller than the area: the title bar stays at its top.
        {{1264, 900}, laptop, {8, 0}},
        {{1264, 900}, belowAPanel, {8, 27}},
        {{1400, 900}, laptop, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlacedInside(c.frame, c.available), c.expected)
            << c.frame.width() << " x " << c.frame.height();
    }
}

} // namespace

} // namespace horavane
