// The window's pictures: the logo and the banner drawn for the screen the
// window is on, and the tray icons the two hidden pictures hold.

#include "main/form_main.h"
#include "main/pictures.h"
#include "platform/ui/controls.h"

#include <QLabel>

namespace horavane {

void TFormMain::drawPictures() {
    // Before the window is first shown this is the ratio of the screen it
    // will open on.
    const qreal ratio = devicePixelRatioF();
    if (ratio == m_picturesRatio && m_scale == m_picturesScale) {
        return;
    }
    m_picturesRatio = ratio;
    m_picturesScale = m_scale;
    Image3->setPixmap(Logo(m_scale, ratio));
    Image4->setPixmap(Banner(m_scale, ratio));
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
