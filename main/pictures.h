#pragma once

#include "main/banner_drawing.h"

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace horavane {

// The pictures are rendered from their SVG drawings at build time and read
// as PNG with the format named, so reading one loads no image plugin (Qt's
// SVG plugin among them). `ratio` is the device pixel ratio of the screen
// they are shown on: as many pixels as that screen has, no more.

// White clock face, two black hands, grey rim; 16 to 64 pixels, the sizes
// panels and title bars show (task switchers take larger ones from the
// installed icon theme).
QIcon WindowIcon();
// The same face with a green rim (active) or a red rim (suspended).
QIcon TrayIcon(bool active);
// The logo, a vector drawing rendered at 97 x 81 (device-independent), times
// the layout's scale.
QPixmap Logo(qreal scale = 1, qreal ratio = 1);
// 425 x 80 (device-independent) times the layout's scale: the program's name in large dark-blue
// letters, the support address underlined beneath it.
QPixmap Banner(qreal scale = 1, qreal ratio = 1);

} // namespace horavane
