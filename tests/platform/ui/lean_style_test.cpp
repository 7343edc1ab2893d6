#include "platform/ui/lean_style.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace horavane {

namespace {

bool imagePluginLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

QImage drawn(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

// A window with a menu bar and group boxes is made and drawn without a
// single image plugin, and looks as it does under the style alone: the menu
// bar's overflow icon waits until it is drawn, Fusion's group box frame
// comes from the cache. The standard icons, once drawn, are the style's own,
// pixel for pixel.
TEST(LeanStyle, AWindowIsDrawnWithoutImagePluginsAndLooksTheSame) {
    auto* style = new LeanStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setStyle(style);
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"));
    auto* box = new QGroupBox(QStringLiteral(" Host Info: "));
    box->setLayout(new QVBoxLayout);
    box->layout()->addWidget(new QLabel(QStringLiteral("Host: ")));
    window.setCentralWidget(box);
    window.resize(300, 200);
    (void)drawn(window);
    const QImage lean = drawn(*box);
    EXPECT_FALSE(imagePluginLoaded()) << "an image plugin was loaded";
    box->setStyle(plain.get());
    EXPECT_EQ(lean, drawn(*box)) << "the group box looks as Fusion draws it";
    box->setStyle(nullptr);

    for (const auto which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                             QStyle::SP_MessageBoxWarning, QStyle::SP_DialogOkButton}) {
        const QIcon deferred = style->standardIcon(which);
        const QIcon real = plain->standardIcon(which);
        EXPECT_EQ(deferred.isNull(), real.isNull()) << which;
        EXPECT_EQ(deferred.availableSizes(), real.availableSizes()) << which;
        for (const qreal ratio : {1.0, 1.5, 2.0}) {
            const QPixmap mine = deferred.pixmap(QSize(16, 16), ratio);
            const QPixmap theirs = real.pixmap(QSize(16, 16), ratio);
            EXPECT_EQ(mine.toImage(), theirs.toImage()) << which << " at " << ratio;
            EXPECT_EQ(mine.devicePixelRatio(), theirs.devicePixelRatio()) << which;
        }
    }
}

} // namespace

} // namespace horavane
