#include "platform/ui/deferred_icon_style.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyleFactory>
#include <gtest/gtest.h>
#include <memory>

namespace horavane {

namespace {

bool imagePluginLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// A menu bar asks for its overflow button's icon when it is made; under the
// style that costs nothing until the icon is drawn, and then it is the
// style's own icon, pixel for pixel.
TEST(DeferredIconStyle, StandardIconsAreReadWhenDrawnAndLookTheSame) {
    auto* style = new DeferredIconStyle;
    QApplication::setStyle(style);
    {
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("&File"));
        EXPECT_FALSE(imagePluginLoaded()) << "read when made";
    }
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(style->baseStyle()->name()));
    for (const auto which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                             QStyle::SP_MessageBoxWarning, QStyle::SP_DialogOkButton}) {
        const QIcon deferred = style->standardIcon(which);
        const QIcon real = plain->standardIcon(which);
        EXPECT_EQ(deferred.isNull(), real.isNull()) << which;
        EXPECT_EQ(deferred.availableSizes(), real.availableSizes())
            << which << ": " << deferred.availableSizes().size() << " against "
            << real.availableSizes().size();
        EXPECT_EQ(deferred.pixmap(16, 16).toImage(), real.pixmap(16, 16).toImage()) << which;
        for (const qreal ratio : {1.5, 2.0}) {
            const QPixmap mine = deferred.pixmap(QSize(16, 16), ratio);
            const QPixmap theirs = real.pixmap(QSize(16, 16), ratio);
            EXPECT_EQ(mine.toImage(), theirs.toImage()) << which << " at " << ratio;
            EXPECT_EQ(mine.devicePixelRatio(), theirs.devicePixelRatio()) << which;
        }
    }
}

} // namespace

} // namespace horavane
