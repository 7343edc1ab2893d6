#include "platform/ui/dialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace horavane {

namespace {

// The real input dialog in its own modal loop: a screen reader names its
// field by the prompt above it.
TEST(QtDialogsTest, TheInputFieldIsNamedByItsPrompt) {
    QtDialogs dialogs;
    QString name;
    bool seen = false;
    QTimer look;
    const QDeadlineTimer deadline(10000);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr && !deadline.hasExpired()) {
            return;
        }
        look.stop();
        if (dialog != nullptr) {
            seen = true;
            auto* field = dialog->findChild<QLineEdit*>();
            if (field != nullptr) {
                name = QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name);
            }
            dialog->reject();
        }
    });
    look.start(10);
    QString value = QStringLiteral("time.test");
    EXPECT_EQ(dialogs.inputQuery(QStringLiteral("Invalid Host"),
                                 QStringLiteral("Please Choose another host"), value, 255),
              WaitEnd::Refused);
    ASSERT_TRUE(seen) << "no dialog within 10 s";
    EXPECT_EQ(name, "Please Choose another host");
}

} // namespace

} // namespace horavane
