#include "platform/ui/dialogs.h"
#include "support/standard_error.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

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
    const std::string written = err.text();
    EXPECT_EQ(error, WaitEnd::Done);
    EXPECT_EQ(exception, WaitEnd::Done);
    EXPECT_EQ(input, WaitEnd::Abandoned);
    EXPECT_FALSE(opened);
    EXPECT_EQ(written, "horavane: Error: The settings file x cannot be written\n"
                       "horavane: Error: Not a valid integer\n");
}

} // namespace

} // namespace horavane
