#pragma once

#include <QRect>
#include <vector>

namespace horavane {

// How a control of a container keeps its place when others grow.
enum class Anchor {
    Left,      // keeps its left edge; grows to the right
    GrowsLeft, // a right-aligned caption: keeps its right edge, grows to the left
    Right,     // follows the container's right edge as the content grows
    Stretch,   // spans to the container's right edge (a frame across the window)
};

struct FlowItem {
    QRect place;    // where the design puts it, at the layout's factor
    int needed = 0; // the width its text needs; 0 when it keeps its width
    Anchor anchor = Anchor::Left;
    // Its text ends in a blank ("Port: "): the next control in its row may
    // begin right after it, the blank being the gap.
    bool trailingBlank = false;
};

struct FlowResult {
    std::vector<QRect> places; // one for each item, in the items' order
    int width = 0;             // the container's width that holds them all
};

// The controls of one container, each at least as wide as its text needs.
// A control that grows into one to its right in the same row (their heights
// overlap) pushes it, and everything behind it, to the right: the design's
// gap between them may shrink to `minGap` (to nothing after a caption that
// ends in a blank), never more. A right-aligned
// caption that would pass `leftMargin` stays there and grows to the right
// instead. Controls anchored right or stretched move or widen by as much as
// the content's right edge moved. The container keeps its width unless its
// controls need more; then it keeps the design's margin to the right of
// them, or `rightMargin` where that margin was wider.
FlowResult Flow(const std::vector<FlowItem>& items, int containerWidth, int minGap, int leftMargin,
                int rightMargin);

} // namespace horavane
