#include "platform/ui/controls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace horavane {

TClickImage::TClickImage(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TClickImage::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit clicked();
        event->accept();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void TClickImage::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) {
        return;
    }
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(1, 1, -1, -1);
    // Styles draw the mark only once the keyboard has moved the focus; a
    // link that opens with Space or Return shows it whenever it has it.
    option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

void TClickImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent), m_text(new QLabel(this)) {
    setSizeGripEnabled(false);
    m_text->setObjectName(QStringLiteral("StatusText"));
    // Status texts quote the server and error texts: never markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setContentsMargins(2, 0, 2, 0);
    addWidget(m_text, 1);
}

QString TStatusBar::SimpleText() const {
    return m_text->text();
}

void TStatusBar::setSimpleText(const QString& text) {
    m_text->setText(text);
}

} // namespace horavane
