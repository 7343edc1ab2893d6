#include "main/layout_scale.h"

#include <QFont>
#include <cmath>

namespace horavane {

qreal LayoutScale(qreal desktopFontPixels) {
    if (!(desktopFontPixels > RegularDesktopFontPixels)) {
        return 1.0;
    }
    return desktopFontPixels / RegularDesktopFontPixels;
}

qreal FontPixels(const QFont& font, qreal dotsPerInch) {
    if (font.pointSizeF() > 0) {
        return font.pointSizeF() * dotsPerInch / 72.0;
    }
    return font.pixelSize();
}

int Scaled(int design, qreal factor) {
    return static_cast<int>(std::lround(design * factor));
}

QRect Scaled(const QRect& design, qreal factor) {
    const int left = Scaled(design.left(), factor);
    const int top = Scaled(design.top(), factor);
    const int right = Scaled(design.left() + design.width(), factor);
    const int bottom = Scaled(design.top() + design.height(), factor);
    return {left, top, right - left, bottom - top};
}

} // namespace horavane
