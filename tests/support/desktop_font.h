#pragma once

#include <QApplication>
#include <QFont>

namespace horavane {

// The desktop's font for one test, as a user would set it.
class DesktopFont {
public:
    explicit DesktopFont(qreal points) : m_saved(QApplication::font()) {
        QFont font = m_saved;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~DesktopFont() { QApplication::setFont(m_saved); }
    DesktopFont(const DesktopFont&) = delete;
    DesktopFont& operator=(const DesktopFont&) = delete;

private:
    QFont m_saved;
};

} // namespace horavane
