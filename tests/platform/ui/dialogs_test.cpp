#include "platform/ui/dialogs.h"
#include "support/standard_error.h"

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

// When the session ends, no box waits for a click: each is one line of the
// log in the program's one form, and the input dialog gives up.
TEST(QtDialogsTest, UnattendedEveryBoxIsOneLineOfTheLog) {
    QtDialogs dialogs;
    dialogs.setUnattended();
    bool opened = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    look.start(0);
    StandardError err;
    const WaitEnd error =
        dialogs.errorBox(QStringLiteral("The settings file\nx cannot be written"));
    const WaitEnd exception =
        dialogs.exceptionBox(QStringLiteral("Horavane"), QStringLiteral("Not a valid integer"));
    QString value = QStringLiteral("time.test");
    const WaitEnd input = dialogs.inputQuery(
        QStringLiteral("Invalid Host"), QStringLiteral("Please Choose another host"), value, 255);
    const std::string written = err.text();
    EXPECT_EQ(error, WaitEnd::Done);
    EXPECT_EQ(exception, WaitEnd::Done);
    EXPECT_EQ(input, WaitEnd::Abandoned);
    EXPECT_FALSE(opened);
    EXPECT_EQ(written, "horavane: Error: The settings file x cannot be written\n"
                       "horavane: Horavane: Not a valid integer\n");
}

} // namespace

} // namespace horavane
