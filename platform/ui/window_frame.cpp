/*
 * Places a window's frame corner at a point, shifting by the assumed frame only while Qt knows no
 * frame.
 */
#include "platform/ui/window_frame.h"

#include <QWidget>

namespace horavane {

void MoveFrameTo(QWidget& window, const QPoint& corner, const QMargins& frame) {
    // Equal geometries mean that no frame is known yet.
    const bool framed = window.frameGeometry() != window.geometry();
    if (!window.testAttribute(Qt::WA_WState_Created) || framed) {
        window.move(corner);
        return;
    }
    window.move(corner + QPoint(frame.left(), frame.top()));
}

} // namespace horavane
