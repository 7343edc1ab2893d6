// The window's pictures: the logo and the banner drawn for the screen the
// window is on, and the tray icons the two hidden pictures hold.

#include "main/form_main.h"
#include "main/pictures.h"
#include "platform/ui/controls.h"

#include <QLabel>

namespace horavane {

namespace {

// The picture at the size it is shown at, in the screen's pixels. A label
// that stretches its picture would keep the picture, a copy and a stretched
// copy; this way it holds one picture that it draws as it is.
QPixmap shownAt(const QPixmap& picture, QSize size, qreal ratio) {
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    if (picture.size() == pixels || pixels.isEmpty()) {
        return picture;
    }
    QPixmap fitted = QPixmap::fromImage(
        picture.toImage().scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    fitted.setDevicePixelRatio(ratio);
    return fitted;
}

} // namespace

void TFormMain::drawPictures() {
    // Before the window is first shown this is the ratio of the screen it
    // will open on.
    const qreal ratio = devicePixelRatioF();
    if (ratio == m_picturesRatio && m_scale == m_picturesScale) {
        return;
    }
    m_picturesRatio = ratio;
    m_picturesScale = m_scale;
    Image3->setPixmap(shownAt(Logo(m_scale, ratio), Image3->size(), ratio));
    Image4->setPixmap(shownAt(Banner(m_scale, ratio), Image4->size(), ratio));
}

void TFormMain::loadTrayPictures() {
    if (!m_activeIcon.isNull()) {
        return;
    }
    m_suspendedIcon = TrayIcon(false);
    m_activeIcon = TrayIcon(true);
    Image1->setPixmap(m_suspendedIcon.pixmap(32, 32));
    Image2->setPixmap(m_activeIcon.pixmap(32, 32));
}

const QIcon& TFormMain::suspendedIcon() {
    loadTrayPictures();
    return m_suspendedIcon;
}

const QIcon& TFormMain::activeIcon() {
    loadTrayPictures();
    return m_activeIcon;
}

} // namespace horavane
