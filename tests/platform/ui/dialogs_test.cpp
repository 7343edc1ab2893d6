#include "platform/ui/dialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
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

// The question's button that goes ahead.
QAbstractButton* aheadButton(QMessageBox& box) {
    for (QAbstractButton* b : box.buttons()) {
        if (box.buttonRole(b) == QMessageBox::AcceptRole) {
            return b;
        }
    }
    return nullptr;
}

// The real question box in its own modal loop, answered as a user would:
// only its button that goes ahead does; Cancel is the default, so Return
// pressed by habit cancels, and so do Escape and the close box.
TEST(QtDialogsTest, AQuestionGoesAheadOnlyByItsButton) {
    const struct {
        const char* what;
        std::function<void(QMessageBox&)> answer;
        WaitEnd end;
    } cases[] = {
        {"Set", [](QMessageBox& box) { aheadButton(box)->click(); }, WaitEnd::Done},
        {"Cancel", [](QMessageBox& box) { box.button(QMessageBox::Cancel)->click(); },
         WaitEnd::Refused},
        {"Return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); },
         WaitEnd::Refused},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); },
         WaitEnd::Refused},
        {"the close box", [](QMessageBox& box) { box.close(); }, WaitEnd::Refused},
    };
    for (const auto& c : cases) {
        QtDialogs dialogs;
        bool seen = false;
        QString ahead;
        QTimer look;
        const QDeadlineTimer deadline(10000);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr && !deadline.hasExpired()) {
                return;
            }
            look.stop();
            if (box != nullptr) {
                seen = true;
                ASSERT_NE(aheadButton(*box), nullptr) << c.what;
                ahead = aheadButton(*box)->text();
                EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel)) << c.what;
                c.answer(*box);
            }
        });
        look.start(10);
        EXPECT_EQ(dialogs.question(QStringLiteral("Set it?"), QStringLiteral("&Set")), c.end)
            << c.what;
        ASSERT_TRUE(seen) << c.what << ": no box within 10 s";
        EXPECT_EQ(ahead, "&Set") << c.what;
    }
}

} // namespace

} // namespace horavane
