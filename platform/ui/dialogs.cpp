#include "platform/ui/dialogs.h"

#include "platform/log.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace horavane {

namespace {

// What a box says also goes to standard error, where the desktop's session
// log keeps it: a hidden program's messages are not lost with the box.
void logged(const QString& title, const QString& text) {
    WriteStandardErrorLine(title, text);
}

// Runs a dialog modally. QDialog::exec also returns when its loop is ended
// from outside, with the dialog still open and no answer given; only a
// dialog that finished was answered.
WaitEnd runModal(QDialog& dialog, int& result) {
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&finished, &result](int r) {
        finished = true;
        result = r;
    });
    dialog.exec();
    return finished ? WaitEnd::Done : WaitEnd::Abandoned;
}

// `kind` names the line on standard error: the box's own title where it
// has one ("Error"), its kind where the title is only the program's name
// ("horavane: Horavane: ..." would say nothing a search could find).
WaitEnd showBox(const Dialogs& dialogs, QWidget* parent, QMessageBox::Icon icon,
                const QString& title, const QString& kind, const QString& text) {
    logged(kind, text);
    if (dialogs.unattended()) {
        return WaitEnd::Done; // the line above is all of it
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // A server's reply, a path or an error text can be quoted in a box, and
    // none of them may become markup.
    box.setTextFormat(Qt::PlainText);
    int result = 0;
    return runModal(box, result);
}

} // namespace

WaitEnd QtDialogs::errorBox(const QString& text) {
    const QString title = QStringLiteral("Error");
    return showBox(*this, m_parent, QMessageBox::Critical, title, title, text);
}

WaitEnd QtDialogs::messageBox(const QString& text) {
    return showBox(*this, m_parent, QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                   QStringLiteral("Information"), text);
}

WaitEnd QtDialogs::exceptionBox(const QString& title, const QString& text) {
    const bool named = title != QApplication::applicationDisplayName();
    return showBox(*this, m_parent, QMessageBox::Critical, title,
                   named ? title : QStringLiteral("Error"), text);
}

WaitEnd QtDialogs::question(const QString& text, const QString& goAhead) {
    const QString title = QApplication::applicationDisplayName();
    // A warning box: its line says so, not the program's name.
    logged(QStringLiteral("Warning"), text);
    if (unattended()) {
        return WaitEnd::Abandoned; // nobody to say yes: nothing goes ahead
    }
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, m_parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ahead = box.addButton(goAhead, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    // Escape and the close box answer as Cancel does.
    box.setEscapeButton(cancel);
    int result = 0;
    if (runModal(box, result) == WaitEnd::Abandoned) {
        return WaitEnd::Abandoned;
    }
    return box.clickedButton() == ahead ? WaitEnd::Done : WaitEnd::Refused;
}

WaitEnd QtDialogs::inputQuery(const QString& caption, const QString& prompt, QString& value,
                              int maxLength) {
    if (unattended()) {
        return WaitEnd::Abandoned;
    }
    QDialog dialog(m_parent);
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(prompt, &dialog);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* edit = new QLineEdit(value, &dialog);
    // The prompt names the field, for screen readers too.
    label->setBuddy(edit);
    edit->setMaxLength(maxLength);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(300);
    int result = QDialog::Rejected;
    if (runModal(dialog, result) == WaitEnd::Abandoned) {
        return WaitEnd::Abandoned;
    }
    if (result != QDialog::Accepted) {
        return WaitEnd::Refused;
    }
    value = edit->text();
    return WaitEnd::Done;
}

} // namespace horavane
