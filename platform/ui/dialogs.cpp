#include "ui/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

void QtDialogs::errorBox(const QString& text) {
    QMessageBox::critical(m_parent, QStringLiteral("Error"), text, QMessageBox::Ok);
}

void QtDialogs::messageBox(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, m_parent);
    box.exec();
}

void QtDialogs::exceptionBox(const QString& title, const QString& text) {
    QMessageBox::critical(m_parent, title, text, QMessageBox::Ok);
}

bool QtDialogs::inputQuery(const QString& caption, const QString& prompt, QString& value,
                           int maxLength) {
    QDialog dialog(m_parent);
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(prompt, &dialog));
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
