/*
 * Installs, on first use, an accessibility factory that answers for each plain QWidget with a
 * container whose child listing skips widgets carrying a flag property, which
 * HideFromScreenReaders sets. The listing is rebuilt from the widget's children on each call, so
 * the count, the child lookup and the index lookup share one order, and a flag set later shows at
 * the next query.
 */
#include "platform/ui/screen_reader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>
#include <QWidget>

namespace horavane {

namespace {

// The flag is a dynamic property on the widget itself, so it lives and dies with that widget.
constexpr const char* LeftOutProperty = "horavaneLeftOutOfScreenReaders";

// A plain container as Qt presents it, less the children left out.
class ContainerAccessible : public QAccessibleWidget {
public:
    explicit ContainerAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Client) {}

    int childCount() const override { return static_cast<int>(readChildren().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = readChildren();
        if (index < 0 || index >= children.size()) {
            return nullptr;
        }
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr || child->object() == nullptr || !child->object()->isWidgetType()) {
            return -1;
        }
        // A child that is left out, or not a child at all, is not in the list, so indexOf gives -1
        // for it.
        return static_cast<int>(readChildren().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    // The children Qt itself would list (no windows, no menus), in order.
    QList<QWidget*> readChildren() const {
        QList<QWidget*> children;
        for (QObject* object : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(object);
            if (w != nullptr && !w->isWindow() && qobject_cast<QMenu*>(w) == nullptr &&
                !w->property(LeftOutProperty).toBool()) {
                children << w;
            }
        }
        return children;
    }
};

QAccessibleInterface* containerFactory(const QString& key, QObject* object) {
    // Only exact QWidget instances are wrapped, never subclasses; returning null lets the other
    // factories and Qt's own interfaces answer.
    if (key == QLatin1String("QWidget") && object != nullptr &&
        object->metaObject() == &QWidget::staticMetaObject) {
        return new ContainerAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

void HideFromScreenReaders(QWidget* widget) {
    // The most recently installed factory is asked first.
    static const bool installed = [] {
        QAccessible::installFactory(containerFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(LeftOutProperty, true);
}

} // namespace horavane
