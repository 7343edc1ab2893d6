#include "platform/ui/dialogs.h"
#include "support/standard_error.h"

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
#include <sstream>

namespace horavane {

namespace {

// Answers the modal dialog to come from inside its own loop: looks for it
// every 10 ms and, once it is open (within 10 s), hands it to `answer`.
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(QDialog&)> answer) {
        QObject::connect(&m_look, &QTimer::timeout, [this, answer = std::move(answer)] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr && !m_deadline.hasExpired()) {
                return;
            }
            m_look.stop();
            if (dialog != nullptr) {
                seen = true;
                answer(*dialog);
            }
        });
        m_look.start(10);
    }
    bool seen = false;

private:
    QTimer m_look;
    const QDeadlineTimer m_deadline{10000};
};

// The real input dialog in its own modal loop: a screen reader names its
// field by the prompt above it.
TEST(QtDialogsTest, TheInputFieldIsNamedByItsPrompt) {
    QtDialogs dialogs;
    QString name;
    const ModalAnswer answer([&name](QDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>();
        if (field != nullptr) {
            name = QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name);
        }
        dialog.reject();
    });
    QString value = QStringLiteral("time.test");
    EXPECT_EQ(dialogs.inputQuery(QStringLiteral("Invalid Host"),
                                 QStringLiteral("Please Choose another host"), value, 255),
              WaitEnd::Refused);
    ASSERT_TRUE(answer.seen) << "no dialog within 10 s";
    EXPECT_EQ(name, "Please Choose another host");
}

// Each box also reaches standard error, named by its own title where it has
// one and by its kind where its title is only the program's name, so that
// `grep 'horavane: Error:'` finds every error.
TEST(QtDialogsTest, EachBoxOnStandardErrorNamesItsKind) {
    QtDialogs dialogs;
    const QString program = QApplication::applicationDisplayName();
    ASSERT_FALSE(program.isEmpty());
    // Every box that opens is answered at once.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            box->accept();
        }
    });
    answer.start(10);
    const struct {
        const char* what;
        std::function<WaitEnd()> show;
        const char* line;
    } boxes[] = {
        {"the program's own check",
         [&] { return dialogs.errorBox("You must specify a time zone."); },
         "horavane: Error: You must specify a time zone.\n"},
        {"an error no handler caught, titled with the program's name",
         [&] { return dialogs.exceptionBox(program, "No space left on device"); },
         "horavane: Error: No space left on device\n"},
        {"an error box with a title of its own",
         [&] { return dialogs.exceptionBox("Warning", "The clock file is damaged"); },
         "horavane: Warning: The clock file is damaged\n"},
        {"the plain message box, titled with the program's name",
         [&] { return dialogs.messageBox("Connection Failed"); },
         "horavane: Information: Connection Failed\n"},
    };
    for (const auto& box : boxes) {
        StandardError err;
        EXPECT_EQ(box.show(), WaitEnd::Done) << box.what;
        // The program's lines; the platform plug-in may add notes of its own.
        std::string lines;
        std::istringstream text(err.text());
        for (std::string line; std::getline(text, line);) {
            if (line.rfind("horavane: ", 0) == 0) {
                lines += line + "\n";
            }
        }
        EXPECT_EQ(lines, box.line) << box.what;
    }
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
        QString ahead;
        const ModalAnswer answer([&](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            if (box == nullptr || aheadButton(*box) == nullptr) {
                dialog.reject();
                return;
            }
            ahead = aheadButton(*box)->text();
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel)) << c.what;
            c.answer(*box);
        });
        EXPECT_EQ(dialogs.question(QStringLiteral("Set it?"), QStringLiteral("&Set")), c.end)
            << c.what;
        ASSERT_TRUE(answer.seen) << c.what << ": no box within 10 s";
        EXPECT_EQ(ahead, "&Set") << c.what;
    }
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
    const WaitEnd exception = dialogs.exceptionBox(QApplication::applicationDisplayName(),
                                                   QStringLiteral("Not a valid integer"));
    QString value = QStringLiteral("time.test");
    const WaitEnd input = dialogs.inputQuery(
        QStringLiteral("Invalid Host"), QStringLiteral("Please Choose another host"), value, 255);
    const WaitEnd question = dialogs.question(QStringLiteral("Set it?"), QStringLiteral("&Set"));
    const std::string written = err.text();
    EXPECT_EQ(error, WaitEnd::Done);
    EXPECT_EQ(exception, WaitEnd::Done);
    EXPECT_EQ(input, WaitEnd::Abandoned);
    EXPECT_EQ(question, WaitEnd::Abandoned) << "nobody to say yes";
    EXPECT_FALSE(opened);
    EXPECT_EQ(written, "horavane: Error: The settings file x cannot be written\n"
                       "horavane: Error: Not a valid integer\n"
                       "horavane: Warning: Set it?\n");
}

} // namespace

} // namespace horavane
