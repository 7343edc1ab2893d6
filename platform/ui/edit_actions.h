#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>

class QAction;

class QWidget;

namespace horavane {

// The four standard edit actions (undo, cut, copy, paste). They act on the
// text field that has the focus in `window` and enable themselves the
// standard way: cut and copy while text is selected, paste while the
// clipboard holds text, undo while the field can undo.
class StandardEditActions : public QObject {
    Q_OBJECT

public:
    explicit StandardEditActions(QWidget* window);

    QAction* undo() const { return m_undo; }
    QAction* cut() const { return m_cut; }
    QAction* copy() const { return m_copy; }
    QAction* paste() const { return m_paste; }

    // The field the actions act on; null when no text field has the focus.
    QLineEdit* target() const { return m_target; }
    void update();

signals:
    // After every update, whether or not any state changed.
    void updated();

private:
    void follow(QWidget* now);

    QWidget* m_window;
    QPointer<QLineEdit> m_target;
    QAction* m_undo;
    QAction* m_cut;
    QAction* m_copy;
    QAction* m_paste;
};

} // namespace horavane
