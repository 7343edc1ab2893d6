#include "main/pictures.h"

#include <QFont>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <initializer_list>

// The pictures live in this static library's resources, which a static
// link does not register by itself. Q_INIT_RESOURCE names a global function,
// so this stays outside the program's namespace.
static void registerPictures() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    (void)registered;
}

namespace horavane {

namespace {

// One of the program's own pictures. Left to guess the format, Qt asks
// every image plugin installed whether it can read the file, loading each
// (and the SVG library with its plugin) on the first picture read.
QPixmap readPicture(const QString& name) {
    registerPictures();
    QImageReader reader(QStringLiteral(":/horavane/pictures/") + name, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// The drawing rendered at build time at every size a panel, a task switcher
// or a 2x screen asks for (resources/CMakeLists.txt); Qt picks the nearest.
QIcon renderedIcon(const char* name, std::initializer_list<int> sides) {
    QIcon icon;
    for (int side : sides) {
        icon.addPixmap(readPicture(QStringLiteral("%1-%2.png").arg(QLatin1String(name)).arg(side)));
    }
    return icon;
}

} // namespace

QIcon WindowIcon() {
    return renderedIcon("horavane", {16, 22, 24, 32, 48, 64, 128, 256});
}

QIcon TrayIcon(bool active) {
    return renderedIcon(active ? "tray-active" : "tray-suspended", {16, 22, 24, 32, 48, 64});
}

QPixmap Logo(qreal scale, qreal ratio) {
    scale = std::max<qreal>(scale, 1);
    // The smallest rendering with every pixel the screen shows at this
    // scale (one reduces well), the largest beyond.
    const qreal wanted = std::max<qreal>(ratio, 1) * scale;
    int times = 1;
    while (times < 4 && times < wanted) {
        ++times;
    }
    QPixmap logo = readPicture(times == 1 ? QStringLiteral("logo.png")
                                          : QStringLiteral("logo@%1x.png").arg(times));
    logo.setDevicePixelRatio(logo.width() / (97 * scale));
    return logo;
}

QPixmap Banner(qreal scale, qreal ratio) {
    scale = std::max<qreal>(scale, 1);
    ratio = std::max<qreal>(ratio, 1);
    QPixmap banner((QSizeF(425, 80) * scale * ratio).toSize());
    banner.setDevicePixelRatio(ratio);
    banner.fill(Qt::white);
    QPainter painter(&banner);
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QFont name(QStringLiteral("Liberation Sans"));
    name.setPixelSize(44);
    name.setBold(true);
    painter.setFont(name);
    painter.setPen(QColor(0x10, 0x24, 0x8c));
    painter.drawText(QRect(0, 0, 425, 52), Qt::AlignCenter, QStringLiteral("Horavane"));

    QFont address(QStringLiteral("Liberation Sans"));
    address.setPixelSize(14);
    address.setUnderline(true);
    painter.setFont(address);
    painter.setPen(QColor(0x10, 0x24, 0x8c));
    painter.drawText(QRect(0, 52, 425, 24), Qt::AlignCenter, QString::fromLatin1(SupportAddress));
    return banner;
}

} // namespace horavane
