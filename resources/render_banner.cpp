// Build helper: renders the banner (main/banner_drawing.h) to a PNG at a
// whole multiple of its design size.
//   horavane_render_banner <out.png> <times>
// The banner's letters are Liberation Sans; a build without that font
// stops here rather than put another font's letters into the program.

#include "main/banner_drawing.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s out.png times\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QFont font(QStringLiteral("Liberation Sans"));
    if (QFontInfo(font).family() != font.family()) {
        std::fprintf(stderr, "%s: the font Liberation Sans is missing (fonts-liberation2)\n",
                     argv[0]);
        return 1;
    }
    const int times = QString::fromLocal8Bit(argv[2]).toInt();
    if (times < 1 || times > 8) {
        return 2;
    }
    QImage image(horavane::BannerWidth * times, horavane::BannerHeight * times,
                 QImage::Format_RGB32);
    QPainter painter(&image);
    painter.scale(times, times);
    horavane::DrawBanner(painter);
    painter.end();
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
