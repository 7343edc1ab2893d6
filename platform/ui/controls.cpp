#include "ui/controls.h"

#include <QMouseEvent>

TClickImage::TClickImage(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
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
    m_text->setContentsMargins(2, 0, 2, 0);
    addWidget(m_text, 1);
}

QString TStatusBar::SimpleText() const {
    return m_text->text();
}

void TStatusBar::setSimpleText(const QString& text) {
    m_text->setText(text);
}
