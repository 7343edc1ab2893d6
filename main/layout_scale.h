#pragma once

#include <QRect>
#include <QSize>
#include <functional>

class QFont;

namespace horavane {

// The design font: "Default", 8 point, 11 pixels high.
inline constexpr int DesignFontPixels = 11;

// The desktop font the design's font stands for: 11 point at 96 dpi, the
// largest of the desktops' own defaults (Qt's generic theme uses 9 point,
// KDE 10, GNOME 11). Up to it the design is drawn as it is; a user who chose
// a larger font gets the whole design larger by the same ratio.
inline constexpr qreal RegularDesktopFontPixels = 11.0 * 96.0 / 72.0;

// The factor the design layout is drawn at for a desktop font of this many
// pixels: 1 up to the regular size, the ratio above it. A screen too small
// for the window at that factor makes it smaller (TFormMain), down to
// MinLayoutScale.
qreal LayoutScale(qreal desktopFontPixels);
inline constexpr qreal MinLayoutScale = 0.5;

// The largest factor up to `wanted`, and not below MinLayoutScale, at which
// a window of `sizeAt(factor)` fits `room`. The size follows the factor
// nearly, not exactly, in proportion (frames and margins do not scale), so
// a few sizes are tried, each between the largest that fitted and the
// smallest that did not; the answer is within 1 % of the best. The last
// size asked for is the answer's (`sizeAt` may lay the window out).
qreal FittingScale(qreal wanted, QSize room, const std::function<QSize(qreal)>& sizeAt);

// A font's height in pixels on a screen of `dotsPerInch`, whether it was
// chosen in points or in pixels.
qreal FontPixels(const QFont& font, qreal dotsPerInch);

// A design length at that factor.
int Scaled(int design, qreal factor);

// A design rectangle at that factor. Its edges are scaled, not its size, so
// controls that meet or line up in the design still do.
QRect Scaled(const QRect& design, qreal factor);

} // namespace horavane
