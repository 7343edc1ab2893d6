/*
 * Takes the layout's factor from the desktop font, shrinks it until a layout fits a given room,
 * and scales design lengths and rectangles by it. FontPixels turns a font into pixels, and
 * LayoutScale turns those pixels into the starting factor. FittingScale searches downward by
 * calling the caller's sizeAt. If sizeAt's last call was at another factor, it calls sizeAt once
 * more at the factor it returns.
 */
#include "main/layout_scale.h"

#include <QFont>
#include <algorithm>
#include <cmath>

namespace horavane {

qreal LayoutScale(qreal desktopFontPixels) {
    // The negated test also sends NaN, and any size at or below the regular one, to 1, so the
    // layout is never smaller than its design.
    if (!(desktopFontPixels > RegularDesktopFontPixels)) {
        return 1.0;
    }
    // A desktop font 1.5 times the regular pixel size gives a factor of 1.5.
    return desktopFontPixels / RegularDesktopFontPixels;
}

namespace {

bool fits(QSize size, QSize room) {
    return size.width() <= room.width() && size.height() <= room.height();
}

// Where a length that is `small` at `from` and `big` at `to` reaches
// `wanted`, were it a straight line between them.
qreal reaches(qreal from, int small, qreal to, int big, int wanted) {
    // When a length does not grow with the factor there is no line to follow; the too-large end is
    // returned, leaving the choice to the other dimension or ending the search.
    if (big <= small) {
        return to;
    }
    // A width of 500 at 1.0 and 700 at 1.5 reaches 600 at 1.25.
    return from + (to - from) * (wanted - small) / (big - small);
}

} // namespace

qreal FittingScale(qreal wanted, QSize room, const std::function<QSize(qreal)>& sizeAt) {
    qreal factor = std::max(wanted, MinLayoutScale);
    QSize size = sizeAt(factor);
    // An invalid room sets no limit; a factor already at the minimum is returned even if it does
    // not fit.
    if (!room.isValid() || fits(size, room) || factor <= MinLayoutScale) {
        return factor;
    }
    // The largest factor known to fit (none yet) and the smallest known not to.
    qreal fitting = 0;
    QSize fittingSize;
    qreal tooLarge = factor;
    QSize tooLargeSize = size;
    // At most eight more measurements; the best fit found by then is returned.
    for (int probe = 0; probe < 8; ++probe) {
        qreal next = 0;
        if (fitting == 0) {
            // In proportion, from the size that did not fit.
            next = factor * std::min(static_cast<qreal>(room.width()) / size.width(),
                                     static_cast<qreal>(room.height()) / size.height());
        } else {
            next = std::min(
                reaches(fitting, fittingSize.width(), tooLarge, tooLargeSize.width(), room.width()),
                reaches(fitting, fittingSize.height(), tooLarge, tooLargeSize.height(),
                        room.height()));
        }
        // The 0.999 keeps rounding in the layout from landing just outside the room; the clamp
        // keeps the probe between the best fit and the last failure.
        next = std::clamp(next * 0.999, std::max(fitting, MinLayoutScale), tooLarge);
        // No factor left between the bounds ends the search.
        if (next >= tooLarge || (fitting > 0 && next <= fitting)) {
            break;
        }
        factor = next;
        size = sizeAt(factor);
        if (fits(size, room)) {
            fitting = factor;
            fittingSize = size;
            // A fit within one percent of the smallest failing factor is close enough.
            if (tooLarge - fitting <= tooLarge * 0.01) {
                return fitting;
            }
        } else {
            tooLarge = factor;
            tooLargeSize = size;
            if (factor <= MinLayoutScale) {
                return factor; // nothing smaller is drawn
            }
        }
    }
    const qreal answer = fitting > 0 ? fitting : MinLayoutScale;
    // Measures again when the last probe was a different factor, so whatever sizeAt does as it
    // measures is last done at the factor returned.
    if (answer != factor) {
        (void)sizeAt(answer);
    }
    return answer;
}

qreal FontPixels(const QFont& font, qreal dotsPerInch) {
    if (font.pointSizeF() > 0) {
        // A point is 1/72 inch, so 9 points at 96 dots per inch give 12 pixels.
        return font.pointSizeF() * dotsPerInch / 72.0;
    }
    // A font set in pixels has no positive point size and gives its pixel size directly.
    return font.pixelSize();
}

int Scaled(int design, qreal factor) {
    // Rounds half away from zero: 97 at 1.25 gives 121, from 121.25, and 6 at 1.25 gives 8, from
    // 7.5.
    return static_cast<int>(std::lround(design * factor));
}

QRect Scaled(const QRect& design, qreal factor) {
    const int left = Scaled(design.left(), factor);
    const int top = Scaled(design.top(), factor);
    // Edges are scaled rather than the width, so rectangles that touch in the design still touch:
    // left 10 and width 15 at 1.5 give left 15, right 38, width 23.
    const int right = Scaled(design.left() + design.width(), factor);
    const int bottom = Scaled(design.top() + design.height(), factor);
    return {left, top, right - left, bottom - top};
}

} // namespace horavane
