#include "pictures.h"

#include <QFont>
#include <QPainter>
#include <QSvgRenderer>

// The pictures live in this static library's resources, which a static
// link does not register by itself.
static void registerPictures() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    (void)registered;
}

QPixmap RenderSvg(const QString& resource, QSize size) {
    registerPictures();
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return pixmap;
}

namespace {

QIcon faceIcon(const QString& resource) {
    QIcon icon;
    for (int side : {16, 32}) {
        icon.addPixmap(RenderSvg(resource, QSize(side, side)));
    }
    return icon;
}

} // namespace

QIcon WindowIcon() {
    return faceIcon(QStringLiteral(":/horavane/icons/horavane.svg"));
}

QIcon TrayIcon(bool active) {
    return faceIcon(active ? QStringLiteral(":/horavane/icons/tray-active.svg")
                           : QStringLiteral(":/horavane/icons/tray-suspended.svg"));
}

QPixmap Logo(QSize size) {
    return RenderSvg(QStringLiteral(":/horavane/icons/logo.svg"), size);
}

QPixmap Banner() {
    QPixmap banner(425, 80);
    banner.fill(Qt::white);
    QPainter painter(&banner);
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
