#include "platform/ui/lean_style.h"

#include <QDateTime>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPixmapCache>
#include <QPointer>
#include <QWidget>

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
    if (!file.exists() || QPixmapCache::find(key, &cached)) {
        return;
    }
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage picture = reader.read();
    if (!picture.isNull()) {
        QPixmapCache::insert(key, QPixmap::fromImage(picture));
    }
}

} // namespace

void LeanStyle::polish(QApplication* application) {
    QProxyStyle::polish(application);
    if (baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
        cachePicture(
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
    }
}

QIcon LeanStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                              const QWidget* widget) const {
    // An option describes one drawing and cannot be kept for later.
    if (option != nullptr) {
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
    return QIcon(new DeferredIconEngine(baseStyle(), standardIcon, widget));
}

} // namespace horavane
