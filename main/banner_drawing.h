#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>

namespace horavane {

// The support mail address: the banner shows it and the banner's mail link
// writes to it.
inline constexpr const char* SupportAddress = "support@horavane.example";

// The banner's design size, in device-independent pixels.
inline constexpr int BannerWidth = 425;
inline constexpr int BannerHeight = 80;

// The banner on a white ground: the program's name in large dark-blue
// letters, the support address underlined beneath it, in Liberation Sans.
// Drawn at build time (resources/render_banner.cpp); the program reads the
// rendering, so start-up rasterizes no large letters.
inline void DrawBanner(QPainter& painter) {
    painter.fillRect(QRect(0, 0, BannerWidth, BannerHeight), Qt::white);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor ink(0x10, 0x24, 0x8c);

    QFont name(QStringLiteral("Liberation Sans"));
    name.setPixelSize(44);
    name.setBold(true);
    painter.setFont(name);
    painter.setPen(ink);
    painter.drawText(QRect(0, 0, BannerWidth, 52), Qt::AlignCenter, QStringLiteral("Horavane"));

    QFont address(QStringLiteral("Liberation Sans"));
    address.setPixelSize(14);
    address.setUnderline(true);
    painter.setFont(address);
    painter.drawText(QRect(0, 52, BannerWidth, 24), Qt::AlignCenter,
                     QString::fromLatin1(SupportAddress));
}

} // namespace horavane
