#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The support mail address: the banner shows it and the banner's mail link
// writes to it.
inline constexpr const char* SupportAddress = "support@horavane.example";

// The pictures are drawn at twice their size, sharp on 2x screens and
// smoothly reduced on 1x ones.
inline constexpr qreal PictureRatio = 2;

// White clock face, two black hands, grey rim; 16 to 256 pixels.
QIcon WindowIcon();
// The same face with a green rim (active) or a red rim (suspended).
QIcon TrayIcon(bool active);
// An SVG picture from the program's resources rendered at `size` (device-
// independent pixels) for a device pixel ratio.
QPixmap RenderSvg(const QString& resource, QSize size, qreal ratio);
// The logo, a vector drawing.
QPixmap Logo(QSize size);
// 425 x 80 (device-independent): the program's name in large dark-blue letters, the support
// address underlined beneath it.
QPixmap Banner();
