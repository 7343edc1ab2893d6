/*
 * Sizes and places windows one axis at a time: each length is held between a minimum and the
 * available length, and a frame is centred in an area but never starts before it. Where the
 * desktop gives no work area, a strip for panels comes off the output's height.
 */
#include "main/window_size.h"

#include <algorithm>

namespace horavane {

namespace {

// An available length of 0 or less counts as unknown, so only the minimum applies; wanted 900,
// minimum 300, available 800 gives 800, and available 200 gives 300.
int bounded(int wanted, int minimum, int available) {
    if (available > 0) {
        wanted = std::min(wanted, std::max(available, minimum));
    }
    return std::max(wanted, minimum);
}

// A frame longer than the area gets no negative offset: length 1000 in 800 gives start.
int centred(int length, int start, int available) {
    return start + std::max(0, (available - length) / 2);
}

} // namespace

QSize BoundedOuterSize(QSize wanted, QSize minimum, QSize available) {
    return {bounded(wanted.width(), minimum.width(), available.width()),
            bounded(wanted.height(), minimum.height(), available.height())};
}

QRect UsableArea(const QRect& output, const QRect& available, bool told) {
    if (told || !output.isValid()) {
        return available;
    }
    // Room 48 is split 24 above and 24 below; an odd room puts the extra pixel below.
    const int room = std::min(PanelRoom, output.height() / 2);
    return output.adjusted(0, room / 2, 0, -(room - room / 2));
}

QMargins UsualFrame(int fontHeight) {
    return {2, 2 * std::max(fontHeight, 0), 2, 2};
}

QPoint PlacedInside(QSize frame, const QRect& available) {
    return {centred(frame.width(), available.left(), available.width()),
            centred(frame.height(), available.top(), available.height())};
}

} // namespace horavane
