#pragma once

#include <QProxyStyle>

namespace horavane {

// The desktop's style, made to draw a window without loading Qt's image
// plugins. The first image Qt reads without a named format loads every
// image plugin installed, Qt's SVG library among them (about 3 ms and
// 800 KiB here), and styles read their pictures that way:
// - Widgets ask for standard icons at construction (the menu bar for the
//   picture of its overflow button, which shows only when the menus do not
//   fit). Here a standard icon is read when it is first drawn.
// - Qt's Fusion style draws every group box's frame from a picture it reads
//   through the application's pixmap cache. That picture is put in the
//   cache beforehand, read as the PNG it is. Should Qt name its cache
//   entries differently, Fusion reads the picture itself, as it always did.
// It also draws what styles leave at one size for every font at the size of
// the window's layout: check-box and radio indicators, the room beside them
// and focus marks grow with a window drawn larger (SetLayoutScale). A chosen
// indicator is marked in the text colour, or black or white where that
// colour stands out too little from the indicator's field, so it shows
// under dark palettes as under light ones.
class LeanStyle : public QProxyStyle {
public:
    // Over `base` (taken over), or over the style the application would
    // choose when there is none.
    explicit LeanStyle(QStyle* base = nullptr) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void polish(QApplication* application) override;
    using QProxyStyle::polish;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// The factor the window's layout is drawn at (1 at the design's size): what
// LeanStyle draws at one size for every font follows it in that window.
void SetLayoutScale(QWidget* window, qreal factor);
// The factor set for the widget's window; 1 where none is set.
qreal LayoutScaleOf(const QWidget* widget);

// The colour that marks a chosen indicator over `field`: `text` where it
// stands out clearly from it (a contrast ratio of at least 3), else black or
// white, whichever stands out more.
QColor IndicatorMarkColour(const QColor& text, const QColor& field);

} // namespace horavane
