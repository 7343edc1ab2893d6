#pragma once

#include <QProxyStyle>

namespace horavane {

// The desktop's style, with its standard icons read when first drawn rather
// than when asked for. Qt's widgets ask for some at construction (the menu
// bar for the picture of its overflow button, which shows only when the
// menus do not fit): the style reads them from image files, and the first
// image read without a named format loads every image plugin installed,
// Qt's SVG library among them. Deferred, a window that never shows such an
// icon never pays for it.
class DeferredIconStyle : public QProxyStyle {
public:
    DeferredIconStyle() = default;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace horavane
