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

QPixmap RenderSvg(const QString& resource, QSize size, qreal ratio) {
    registerPictures();
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

namespace {

// Every size a panel, a task switcher or a 2x screen asks for, rendered
// from the drawing rather than scaled from a small picture.
QIcon faceIcon(const QString& resource) {
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(RenderSvg(resource, QSize(side, side), 1));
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
    return RenderSvg(QStringLiteral(":/horavane/icons/logo.svg"), size, PictureRatio);
}

QPixmap Banner() {
    QPixmap banner(QSize(425, 80) * PictureRatio);
    banner.setDevicePixelRatio(PictureRatio);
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
