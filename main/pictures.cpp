#include "main/pictures.h"

#include <QImageReader>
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

// The smallest of the renderings at 1x to 4x with every pixel the screen
// shows at this scale (one reduces well), the largest beyond.
int renderingFor(qreal scale, qreal ratio) {
    const qreal wanted = std::max<qreal>(ratio, 1) * scale;
    int times = 1;
    while (times < 4 && times < wanted) {
        ++times;
    }
    return times;
}

} // namespace

QIcon WindowIcon() {
    return renderedIcon("horavane", {16, 22, 24, 32, 48, 64});
}

QIcon TrayIcon(bool active) {
    return renderedIcon(active ? "tray-active" : "tray-suspended", {16, 22, 24, 32, 48, 64});
}

QPixmap Logo(qreal scale, qreal ratio) {
    scale = std::max<qreal>(scale, 1);
    const int times = renderingFor(scale, ratio);
    QPixmap logo = readPicture(times == 1 ? QStringLiteral("logo.png")
                                          : QStringLiteral("logo@%1x.png").arg(times));
    logo.setDevicePixelRatio(logo.width() / (97 * scale));
    return logo;
}

QPixmap Banner(qreal scale, qreal ratio) {
    scale = std::max<qreal>(scale, 1);
    QPixmap banner = readPicture(QStringLiteral("banner@%1x.png").arg(renderingFor(scale, ratio)));
    banner.setDevicePixelRatio(banner.width() / (BannerWidth * scale));
    return banner;
}

} // namespace horavane
