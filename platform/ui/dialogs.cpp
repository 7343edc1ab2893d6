#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>
#include <cstdio>

namespace horavane {

namespace {

// What a box says also goes to standard error, where the desktop's session
// log keeps it: a hidden program's messages are not lost with the box.
void logged(const QString& title, const QString& text) {
    const QString line = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "horavane: %s: %s\n", title.toLocal8Bit().constData(),
                 line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

namespace {

// Every box shows its text as plain text: a server's reply, a path or an
// error text can be quoted in it, and none of them may become markup.
void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void QtDialogs::errorBox(const QString& text) {
    logged(QStringLiteral("Error"), text);
    showBox(m_parent, QMessageBox::Critical, QStringLiteral("Error"), text);
}

void QtDialogs::messageBox(const QString& text) {
    logged(QApplication::applicationDisplayName(), text);
    showBox(m_parent, QMessageBox::NoIcon, QApplication::applicationDisplayName(), text);
}

void QtDialogs::exceptionBox(const QString& title, const QString& text) {
    logged(title, text);
    showBox(m_parent, QMessageBox::Critical, title, text);
}

bool QtDialogs::inputQuery(const QString& caption, const QString& prompt, QString& value,
                           int maxLength) {
    QDialog dialog(m_parent);
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(prompt, &dialog);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* edit = new QLineEdit(value, &dialog);
    edit->setMaxLength(maxLength);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(300);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    value = edit->text();
    return true;
}

} // namespace horavane
