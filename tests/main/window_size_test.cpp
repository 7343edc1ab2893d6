/*
 * Checks the sizing helpers that adapt a fixed-pixel design to the desktop. LayoutScale turns the
 * desktop font's pixel size into a factor, Scaled applies it to design rectangles, and
 * FittingScale lowers a wanted factor until a window sized by a caller's callback fits the room.
 * Flow moves and widens controls whose text needs more room. PlacedInside and UsableArea choose
 * where on a screen a window goes. Each test is a table of cases with hand-worked expected
 * numbers.
 */
#include "main/layout_flow.h"
#include "main/layout_scale.h"
#include "main/window_size.h"

#include <QFont>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace horavane {

namespace {

// The factor is the font's pixel height over that of 11 pt at 96 dpi (about 14.67 px), and it is
// never below 1. For example, 16.5 pt is 22 px at 96 dpi, and 22 / 14.67 gives 1.5.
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
        // FontPixels turns a point size into pixels at the given dots per inch, so every case in
        // this table is measured at 96.
        EXPECT_DOUBLE_EQ(LayoutScale(FontPixels(font, 96)), c.factor) << c.points << " pt";
    }
    // A font chosen in pixels counts as it is, whatever the screen.
    QFont pixels;
    pixels.setPixelSize(22);
    // 22 px over the 14.67 px of 11 pt gives 1.5. The 192 dpi has no effect because the size is
    // already given in pixels.
    EXPECT_DOUBLE_EQ(LayoutScale(FontPixels(pixels, 192)), 1.5);
    // A zero, negative or NaN pixel size gives the unscaled 1.0, not a factor below 1 or NaN.
    for (qreal nonsense : {0.0, -3.0, std::numeric_limits<qreal>::quiet_NaN()}) {
        EXPECT_EQ(LayoutScale(nonsense), 1.0);
    }
}

TEST(LayoutScaleTest, ControlsThatMeetStillMeet) {
    // Two controls side by side in the design, at a factor that rounds.
    const QRect left(16, 29, 28, 13);
    const QRect right(44, 29, 25, 13);
    // Left ends where right begins (16 + 28 = 44). Each scaled pair must still touch with neither
    // a gap nor an overlap, even at 1.636, where 44 × 1.636 is not a whole pixel.
    for (qreal factor : {1.0, 1.25, 1.5, 1.636, 2.0}) {
        EXPECT_EQ(Scaled(left, factor).right() + 1, Scaled(right, factor).left()) << factor;
    }
    EXPECT_EQ(Scaled(QRect(152, 24, 425, 65), 1.0), QRect(152, 24, 425, 65));
    // At 2.0, every coordinate and size simply doubles.
    EXPECT_EQ(Scaled(QRect(152, 24, 425, 65), 2.0), QRect(304, 48, 850, 130));
}

// A window whose size follows the factor, not quite in proportion.
QSize windowAt(qreal factor) {
    // At 1.5 this is 600 × 1.5 + 40 = 940 wide and 380 × 1.5 + 60 = 630 tall, which fits the 1916
    // × 1000 room of the first case below.
    return {static_cast<int>(600 * factor + 40), static_cast<int>(380 * factor + 60)};
}

// Each bound comes from the tighter side. In "too wide", 600 f + 40 ≤ 1276 allows f up to 2.06,
// and the search may stop a little below that, so the answer lies in [2.04, 2.0617]. An invalid
// room returns the wanted factor unchanged, and a room that no factor fits returns MinLayoutScale.
TEST(LayoutScaleTest, TheLargestFactorThatFitsTheRoom) {
    const struct {
        const char* what;
        qreal wanted;
        QSize room;
        qreal low, high; // the answer's bounds (a size is whole pixels, rounded down)
    } cases[] = {
        {"fits as wanted", 1.5, {1916, 1000}, 1.5, 1.5},
        {"too wide", 3.0, {1276, 1000}, 2.04, 2.0617},               // 600 f + 40 <= 1276
        {"too tall", 2.0, {1276, 700}, 1.667, 1.6869},               // 380 f + 60 <= 700
        {"below the design's size", 1.0, {636, 346}, 0.745, 0.7553}, // 380 f + 60 <= 346
        {"no room known", 2.0, {}, 2.0, 2.0},
        {"never fits", 1.0, {50, 50}, MinLayoutScale, MinLayoutScale},
    };
    for (const auto& c : cases) {
        std::vector<qreal> asked;
        // The callback records every factor FittingScale tries, and the size it returns is all the
        // search knows of the window.
        const qreal answer = FittingScale(c.wanted, c.room, [&asked](qreal factor) {
            asked.push_back(factor);
            return windowAt(factor);
        });
        EXPECT_GE(answer, c.low) << c.what;
        EXPECT_LE(answer, c.high) << c.what;
        ASSERT_FALSE(asked.empty()) << c.what;
        // The last factor tried must be the answer, so the window is left sized for the factor
        // that was chosen.
        EXPECT_EQ(asked.back(), answer) << c.what << ": the window is left at the answer";
        // The search may size the window at most nine times.
        EXPECT_LE(asked.size(), 9u) << c.what;
        // Only a known room with an answer above the floor must really be fitted. At
        // MinLayoutScale the window may still overflow, as in the 50 × 50 case.
        if (c.room.isValid() && answer > MinLayoutScale) {
            EXPECT_LE(windowAt(answer).width(), c.room.width()) << c.what;
            EXPECT_LE(windowAt(answer).height(), c.room.height()) << c.what;
        }
    }
}

TEST(LayoutFlowTest, AControlThatGrowsPushesItsRowAndItsContainer) {
    // A box of 300: caption and field in one row, a right-aligned clock
    // below, and a button below that.
    const std::vector<FlowItem> design = {
        {QRect(16, 10, 30, 13), 0, Anchor::Left, true},  // "Port: "
        {QRect(48, 8, 40, 21)},                          // its field
        {QRect(100, 8, 90, 21)},                         // a button after a wide gap
        {QRect(150, 40, 130, 13), 0, Anchor::GrowsLeft}, // a right-aligned clock
        {QRect(16, 60, 200, 17)},                        // a check box
    };
    const struct {
        const char* what;
        std::vector<int> needed;
        std::vector<QRect> expected;
        int width;
    } cases[] = {
        {"nothing grows",
         {0, 0, 0, 0, 0},
         {QRect(16, 10, 30, 13), QRect(48, 8, 40, 21), QRect(100, 8, 90, 21),
          QRect(150, 40, 130, 13), QRect(16, 60, 200, 17)},
         300},
        {"a caption ending in a blank may touch its field",
         {32, 0, 0, 0, 0},
         {QRect(16, 10, 32, 13), QRect(48, 8, 40, 21), QRect(100, 8, 90, 21),
          QRect(150, 40, 130, 13), QRect(16, 60, 200, 17)},
         300},
        {"a field that grows keeps a gap of 3 before the button",
         {0, 60, 0, 0, 0},
         {QRect(16, 10, 30, 13), QRect(48, 8, 60, 21), QRect(111, 8, 90, 21),
          QRect(150, 40, 130, 13), QRect(16, 60, 200, 17)},
         300},
        {"the clock grows to the left, then past the margin to the right",
         {0, 0, 0, 200, 0},
         {QRect(16, 10, 30, 13), QRect(48, 8, 40, 21), QRect(100, 8, 90, 21),
          QRect(80, 40, 200, 13), QRect(16, 60, 200, 17)},
         300},
        {"the clock wider than the box",
         {0, 0, 0, 290, 0},
         {QRect(16, 10, 30, 13), QRect(48, 8, 40, 21), QRect(100, 8, 90, 21), QRect(8, 40, 290, 13),
          QRect(16, 60, 200, 17)},
         302},
        {"a row wider than the box widens it by as much, less its margin",
         {0, 0, 0, 0, 290},
         {QRect(16, 10, 30, 13), QRect(48, 8, 40, 21), QRect(100, 8, 90, 21),
          QRect(150, 40, 130, 13), QRect(16, 60, 290, 17)},
         310},
    };
    for (const auto& c : cases) {
        std::vector<FlowItem> items = design;
        for (std::size_t i = 0; i < items.size(); ++i) {
            items[i].needed = c.needed[i];
        }
        // The arguments are the box's width of 300, a gap of 3, and margins of 8 and 4, as the
        // cases show. A GrowsLeft item stops at x 8, so the 290-wide clock reaches 298 and the box
        // becomes 302. A widened box ends 4 past its furthest right edge: 16 + 290 = 306, plus 4
        // gives 310.
        const FlowResult result = Flow(items, 300, 3, 8, 4);
        EXPECT_EQ(result.places, c.expected) << c.what;
        EXPECT_EQ(result.width, c.width) << c.what;
    }
}

TEST(LayoutFlowTest, FramesAndButtonsFollowTheGrownRightEdge) {
    const std::vector<FlowItem> items = {
        {QRect(8, 8, 601, 97), 0, Anchor::Stretch},    // the header's frame
        {QRect(8, 112, 297, 97), 320},                 // the left column, grown by 23
        {QRect(312, 112, 297, 97)},                    // the right column
        {QRect(384, 328, 97, 25), 0, Anchor::Right},   // "Set The Time"
        {QRect(512, 328, 97, 25), 120, Anchor::Right}, // "Hide", grown by 23
    };
    // The width passed is 0. The left column grows from 297 to 320 and pushes the right one to 8 +
    // 320 + 7 = 335. The right edge moves from 609 to 632, so the width is 632 + 8 = 640. The
    // Stretch frame spans 8 to 632, and the Right-anchored buttons move 23 with the edge.
    const FlowResult result = Flow(items, 0, 7, 8, 8);
    EXPECT_EQ(result.places[1], QRect(8, 112, 320, 97));
    EXPECT_EQ(result.places[2], QRect(335, 112, 297, 97)) << "pushed, the gap of 7 kept";
    EXPECT_EQ(result.places[0], QRect(8, 8, 624, 97)) << "spans the new width";
    EXPECT_EQ(result.places[4], QRect(512, 328, 120, 25)) << "its right edge follows";
    EXPECT_EQ(result.places[3], QRect(407, 328, 97, 25)) << "moved with the edge";
    EXPECT_EQ(result.width, 640);
}

// A frame that fits is centred: (1280 − 640) / 2 = 320 and (800 − 460) / 2 = 170. Below the panel,
// 27 + (773 − 460) / 2 rounds down to 183. A frame taller than the area starts at the area's top,
// and one wider than it starts at its left.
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

// When not told, 24 is taken off the top and off the bottom: 600 tall gives y 24 and a height of
// 552. A 60-tall output keeps its middle 30 (y 15). An empty output stays empty, and the height
// removed never exceeds PanelRoom.
TEST(WindowSizeTest, WhereTheDesktopTellsNoAreaRoomIsLeftForItsPanels) {
    const QRect output(0, 0, 1024, 600);
    const QRect belowAPanel(0, 32, 1024, 568);
    const QRect secondOutput(1024, 0, 1280, 800);
    const struct {
        QRect output;
        QRect available;
        bool told;
        QRect expected;
    } cases[] = {
        // An X11 desktop says where its panels are.
        {output, belowAPanel, true, belowAPanel},
        {output, output, true, output},
        // Wayland gives the whole output as "available".
        {output, output, false, QRect(0, 24, 1024, 552)},
        {secondOutput, secondOutput, false, QRect(1024, 24, 1280, 752)},
        // A tiny output keeps half its height.
        {QRect(0, 0, 320, 60), QRect(0, 0, 320, 60), false, QRect(0, 15, 320, 30)},
        {QRect(), QRect(), false, QRect()},
    };
    for (const auto& c : cases) {
        const QRect area = UsableArea(c.output, c.available, c.told);
        EXPECT_EQ(area, c.expected) << c.output.width() << " x " << c.output.height();
        EXPECT_LE(c.output.height() - area.height(), PanelRoom);
    }
}

} // namespace

} // namespace horavane
