/*
 * Keeps four QActions pointed at the window's focused QLineEdit. The constructor connects each
 * action to its call on the current target, and it follows both application focus changes and
 * clipboard changes. follow swaps the target and its signal connections, and update resets every
 * action's enabled state and emits updated.
 */
#include "platform/ui/edit_actions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <functional>
#include <utility>

namespace horavane {

StandardEditActions::StandardEditActions(QWidget* window)
    : QObject(window), m_window(window), m_undo(new QAction(this)), m_cut(new QAction(this)),
      m_copy(new QAction(this)), m_paste(new QAction(this)) {
    // Each action is paired with the QLineEdit call it makes. The functions are copied into the
    // connections, so the table need not outlive the constructor.
    const std::pair<QAction*, std::function<void(QLineEdit*)>> operations[] = {
        {m_undo,
         [](QLineEdit* e) {
             e->undo();
         }},
        {m_cut,
         [](QLineEdit* e) {
             e->cut();
         }},
        {m_copy,
         [](QLineEdit* e) {
             e->copy();
         }},
        {m_paste,
         [](QLineEdit* e) {
             e->paste();
         }},
    };
    // Plain members, not structured bindings: clang 14 cannot capture those.
    for (const auto& entry : operations) {
        const auto operation = entry.second;
        connect(entry.first, &QAction::triggered, this, [this, operation] {
            // m_target is a QPointer, so a field destroyed while targeted reads null here and the
            // action does nothing.
            if (m_target) {
                operation(m_target);
            }
        });
    }
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &StandardEditActions::update);
    update();
}

void StandardEditActions::follow(QWidget* now) {
    // Opening a menu moves the focus to the menu, not away from the field
    // the user is editing.
    if (now == nullptr || qobject_cast<QMenu*>(now) != nullptr || !m_window->isAncestorOf(now)) {
        return;
    }
    if (m_target) {
        // Every connection from the old field to this object is removed, so its edits no longer
        // update the actions.
        disconnect(m_target, nullptr, this, nullptr);
    }
    // A focused widget other than a QLineEdit leaves the target null, which turns all four actions
    // off.
    m_target = qobject_cast<QLineEdit*>(now);
    if (m_target) {
        connect(m_target, &QLineEdit::selectionChanged, this, &StandardEditActions::update);
        connect(m_target, &QLineEdit::textChanged, this, &StandardEditActions::update);
    }
    update();
}

void StandardEditActions::update() {
    const bool field = !m_target.isNull();
    const bool selected = field && m_target->hasSelectedText();
    const bool writable = field && !m_target->isReadOnly();
    m_undo->setEnabled(writable && m_target->isUndoAvailable());
    m_cut->setEnabled(writable && selected);
    m_copy->setEnabled(selected);
    const QClipboard* clipboard = QApplication::clipboard();
    m_paste->setEnabled(writable && clipboard != nullptr && !clipboard->text().isEmpty());
    emit updated();
}

} // namespace horavane
