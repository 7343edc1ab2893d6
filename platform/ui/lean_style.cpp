/*
 * Adjusts the desktop style in three ways: standard icons are resolved only when first used, check
 * and radio indicators and focus frames grow with a per-window layout factor, and checked
 * indicators get their mark drawn here in a colour chosen for contrast. SetLayoutScale stores the
 * factor as a dynamic property on a window. LayoutScaleOf finds it from any widget inside that
 * window, and both pixelMetric and drawPrimitive read it. polish puts one Fusion picture, read as
 * PNG, into the pixmap cache.
 */
#include "platform/ui/lean_style.h"

#include <QDateTime>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace horavane {

namespace {

// Stands for a standard icon until something needs its pixels or its
// sizes; then asks the style for the real one.
class DeferredIconEngine : public QIconEngine {
public:
    DeferredIconEngine(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        : m_style(style), m_which(which), m_widget(widget) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    // Qt asks with the size in device pixels; the icon takes it in
    // device-independent ones.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(scale > 0 ? size / scale : size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("horavane.deferred"); }
    // The copy keeps the resolved icon and its flag, so cloning a resolved engine never asks the
    // style again.
    QIconEngine* clone() const override {
        auto* copy = new DeferredIconEngine(m_style, m_which, m_widget);
        copy->m_icon = m_icon;
        copy->m_resolved = m_resolved;
        return copy;
    }

private:
    const QIcon& icon() {
        if (!m_resolved) {
            m_resolved = true;
            // The style outlives every icon it hands out only while it is
            // the application's style; once replaced, the icon stays empty.
            if (m_style != nullptr) {
                m_icon = m_style->standardIcon(m_which, nullptr, m_widget);
            }
        }
        return m_icon;
    }

    // QPointer becomes null once the style or widget is destroyed; icon() checks it for the style.
    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_which;
    QPointer<const QWidget> m_widget;
    QIcon m_icon;
    bool m_resolved = false;
};

// A number as Qt's pixmap cache keys spell it: each byte in memory order,
// low digit first.
template <typename T> QString cacheKeyHex(T value) {
    static const char digits[] = "0123456789abcdef";
    QString text;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    // For example, the uint 0x12345678 on a little-endian machine is the bytes 78 56 34 12,
    // spelled 87654321.
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        text += QLatin1Char(digits[bytes[i] & 0xf]);
        text += QLatin1Char(digits[bytes[i] >> 4]);
    }
    return text;
}

// Puts a PNG in the pixmap cache under the key QPixmap(path) looks for.
void cachePicture(const QString& path) {
    const QFileInfo file(path);
    const QString key = QStringLiteral("qt_pixmap") + file.absoluteFilePath() +
                        cacheKeyHex(static_cast<uint>(file.lastModified().toSecsSinceEpoch())) +
                        cacheKeyHex(static_cast<qint64>(file.size())) +
                        cacheKeyHex(uint{0}); // a pixmap, not a bitmap
    QPixmap cached;
    // A missing file or an entry already present changes nothing, so a second polish does not read
    // the file again.
    if (!file.exists() || QPixmapCache::find(key, &cached)) {
        return;
    }
    // With the format named and detection off, the reader tries PNG only; a failed read caches
    // nothing.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage picture = reader.read();
    if (!picture.isNull()) {
        QPixmapCache::insert(key, QPixmap::fromImage(picture));
    }
}

constexpr const char* LayoutScaleProperty = "horavaneLayoutScale";

// The result never drops below 1: a 13-pixel indicator at factor 1.5 becomes lround(19.5) = 20,
// and a factor that would round it to 0 still gives 1.
int scaledMetric(int metric, qreal factor) {
    return std::max(1, static_cast<int>(std::lround(metric * factor)));
}

// Relative luminance, as contrast ratios are defined on it, with sRGB's
// curve taken as a square (within 0.05 of it): the exact curve's power
// function would bring the maths library's pages into every first frame
// (about 200 KiB) for a choice between three colours.
qreal luminance(const QColor& colour) {
    const auto linear = [](qreal c) {
        return c * c;
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

// The ratio runs from 1 for equal colours to 21 for black on white: white's luminance is 1, so (1
// + 0.05) / (0 + 0.05) = 21.
qreal contrast(const QColor& a, const QColor& b) {
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The option with the indicator drawn empty: the mark comes on top.
template <typename Option> Option unchecked(const QStyleOption* option) {
    // Precondition: option is an Option; drawPrimitive checks this with qstyleoption_cast before
    // calling.
    Option copy(*qstyleoption_cast<const Option*>(option));
    copy.state = (copy.state & ~QStyle::State_On) | QStyle::State_Off;
    return copy;
}

// The tick's points are fractions of the box, so it stretches with it. The pen is 16% of the
// shorter side and at least 1.5, e.g. 2.56 for 16 pixels.
void drawCheckMark(QPainter* painter, const QRectF& box, const QColor& colour) {
    const qreal side = std::min(box.width(), box.height());
    QPainterPath tick;
    tick.moveTo(box.left() + 0.22 * box.width(), box.top() + 0.52 * box.height());
    tick.lineTo(box.left() + 0.42 * box.width(), box.top() + 0.74 * box.height());
    tick.lineTo(box.left() + 0.80 * box.width(), box.top() + 0.28 * box.height());
    painter->setPen(
        QPen(colour, std::max(1.5, side * 0.16), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(tick);
}

void drawRadioDot(QPainter* painter, const QRectF& circle, const QColor& colour) {
    // The dot's radius is half the circle's inner radius, at least 1.5: a 16-pixel circle gives (8
    // - 1) × 0.5 = 3.5.
    const qreal radius = std::max(1.5, (std::min(circle.width(), circle.height()) / 2 - 1) * 0.5);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawEllipse(circle.center(), radius, radius);
}

} // namespace

void SetLayoutScale(QWidget* window, qreal factor) {
    window->setProperty(LayoutScaleProperty, factor);
}

qreal LayoutScaleOf(const QWidget* widget) {
    // The walk stops after the first window, so a dialog never takes its owner's factor. A stored
    // factor of zero or less counts as 1.
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const QVariant factor = w->property(LayoutScaleProperty);
        if (factor.isValid()) {
            const qreal value = factor.toReal();
            return value > 0 ? value : 1.0;
        }
        if (w->isWindow()) {
            break;
        }
    }
    return 1.0;
}

// The text colour stays when it reaches 3:1 against the field; otherwise black or white is used,
// whichever contrasts more, with black on a tie.
QColor IndicatorMarkColour(const QColor& text, const QColor& field) {
    if (contrast(text, field) >= 3.0) {
        return text;
    }
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrast(black, field) >= contrast(white, field) ? black : white;
}

int LeanStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
    // Only indicator sizes and their label spacing scale, and only when a widget is given to find
    // the factor from; every other metric is the base style's.
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
        return widget != nullptr ? scaledMetric(base, LayoutScaleOf(widget)) : base;
    default:
        return base;
    }
}

void LeanStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
    // A checked box or radio is drawn as the base style's empty one with the mark on top, so the
    // mark takes IndicatorMarkColour instead of the base style's colour.
    const bool chosen = option != nullptr && (option->state & State_On);
    if (element == PE_IndicatorCheckBox && chosen &&
        qstyleoption_cast<const QStyleOptionButton*>(option) != nullptr) {
        const QStyleOptionButton empty = unchecked<QStyleOptionButton>(option);
        QProxyStyle::drawPrimitive(element, &empty, painter, widget);
        // save and restore keep the antialiasing, pen and brush set for the mark out of the
        // caller's later drawing.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        drawCheckMark(
            painter, QRectF(option->rect),
            IndicatorMarkColour(option->palette.text().color(), option->palette.base().color()));
        painter->restore();
        return;
    }
    if (element == PE_IndicatorRadioButton && chosen &&
        qstyleoption_cast<const QStyleOptionButton*>(option) != nullptr) {
        const QStyleOptionButton empty = unchecked<QStyleOptionButton>(option);
        QProxyStyle::drawPrimitive(element, &empty, painter, widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        drawRadioDot(
            painter, QRectF(option->rect),
            IndicatorMarkColour(option->palette.text().color(), option->palette.base().color()));
        painter->restore();
        return;
    }
    if (element == PE_FrameFocusRect && option != nullptr && widget != nullptr) {
        // A thin mark around large text is easy to miss: one line for each
        // step of the layout's factor.
        const int lines = std::max(1, static_cast<int>(std::lround(LayoutScaleOf(widget))));
        QStyleOptionFocusRect ring;
        // Any other option still lends its common fields, such as rect, state and palette, to a
        // default focus-rect option.
        if (const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option)) {
            ring = *focus;
        } else {
            ring.QStyleOption::operator=(*option);
        }
        // At factor 1.6, lround gives 2 frames, each pass one pixel further in on every side.
        // Drawing stops once the rect is 2 pixels or less across.
        for (int i = 0; i < lines && ring.rect.width() > 2 && ring.rect.height() > 2; ++i) {
            QProxyStyle::drawPrimitive(element, &ring, painter, widget);
            ring.rect.adjust(1, 1, -1, -1);
        }
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void LeanStyle::polish(QApplication* application) {
    QProxyStyle::polish(application);
    if (baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
        cachePicture(
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
    }
}

// Without an option, the icon keeps only the base style, the pixmap kind and the widget, and asks
// the style when it is first drawn or measured.
QIcon LeanStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                              const QWidget* widget) const {
    // An option describes one drawing and cannot be kept for later.
    if (option != nullptr) {
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
    return QIcon(new DeferredIconEngine(baseStyle(), standardIcon, widget));
}

} // namespace horavane
