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
class LeanStyle : public QProxyStyle {
public:
    // Over `base` (taken over), or over the style the application would
    // choose when there is none.
    explicit LeanStyle(QStyle* base = nullptr) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void polish(QApplication* application) override;
    using QProxyStyle::polish;
};

} // namespace horavane
