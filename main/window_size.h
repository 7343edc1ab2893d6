#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace horavane {

// The size to give the window for a wanted size: at least `minimum` (every
// control whole), at most the screen's `available` area where that is known
// and not smaller than the minimum.
QSize BoundedOuterSize(QSize wanted, QSize minimum, QSize available);

// Where a window whose frame (title bar and border included) has this size
// goes: centred in the screen's available area; one larger than the area
// keeps its top-left corner, and so its title bar, inside it, where the user
// can still take hold of it.
QPoint PlacedInside(QSize frame, const QRect& available);

// Room left for a desktop's panels where it does not say where they are:
// Wayland tells a program no work area, only the whole output, and its
// panels take 24 to 48 logical pixels of height.
inline constexpr int PanelRoom = 48;

// The area a window may take on a screen: the available area where the
// desktop tells one (`told`), else the whole output less PanelRoom of
// height, half at each edge, as the panel's edge is not told either.
QRect UsableArea(const QRect& output, const QRect& available, bool told);

// What a window manager usually puts around a window, for use before the
// window has a frame: a title bar of about two lines of the desktop's font
// (`fontHeight` pixels a line) and thin borders.
QMargins UsualFrame(int fontHeight);

} // namespace horavane
