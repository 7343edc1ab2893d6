#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The support mail address: the banner shows it and the banner's mail link
// writes to it.
inline constexpr const char* SupportAddress = "support@horavane.example";

// White clock face, two black hands, grey rim; 16 and 32 pixels.
QIcon WindowIcon();
// The same face with a green rim (active) or a red rim (suspended).
QIcon TrayIcon(bool active);
// An SVG picture from the program's resources rendered at `size`.
QPixmap RenderSvg(const QString& resource, QSize size);
// The logo, a vector drawing.
QPixmap Logo(QSize size);
// 425 x 80: the program's name in large dark-blue letters, the support
// address underlined beneath it.
QPixmap Banner();
