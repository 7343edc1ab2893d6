#include "platform/ui/controls.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace horavane {

namespace {

// A screen reader meets the picture as what it is to the user: a link with
// its name, its address as description, and a press action that opens it.
class ClickImageAccessible : public QAccessibleWidget {
public:
    explicit ClickImageAccessible(TClickImage* image)
        : QAccessibleWidget(image, QAccessible::Link) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        return s;
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override {
        if (actionName == pressAction() && widget()->isEnabled()) {
            emit static_cast<TClickImage*>(widget())->clicked();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface* clickImageFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("horavane::TClickImage") && object != nullptr) {
        return new ClickImageAccessible(static_cast<TClickImage*>(object));
    }
    return nullptr;
}

} // namespace

TClickImage::TClickImage(QWidget* parent) : QLabel(parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(clickImageFactory);
        return true;
    }();
    (void)accessible;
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
