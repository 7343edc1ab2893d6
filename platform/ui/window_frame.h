#pragma once

#include <QMargins>
#include <QPoint>

class QWidget;

namespace horavane {

// Puts a top-level window's frame, title bar included, with its top-left
// corner at `corner`; `frame` is what the window manager is taken to put
// around it until it has framed the window. Qt names the frame's corner to
// the window manager (north-west gravity) only for a window that has no
// native window yet; once it has one, a position names the client area
// (static gravity), and before the window manager has framed it Qt knows no
// frame to add: the title bar then went above the corner, off the screen at
// the top. So there the client goes inside the frame taken.
void MoveFrameTo(QWidget& window, const QPoint& corner, const QMargins& frame);

} // namespace horavane
