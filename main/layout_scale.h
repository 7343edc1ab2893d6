#pragma once

#include <QRect>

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

// A font's height in pixels on a screen of `dotsPerInch`, whether it was
// chosen in points or in pixels.
qreal FontPixels(const QFont& font, qreal dotsPerInch);

// A design length at that factor.
int Scaled(int design, qreal factor);

// A design rectangle at that factor. Its edges are scaled, not its size, so
// controls that meet or line up in the design still do.
QRect Scaled(const QRect& design, qreal factor);

} // namespace horavane
