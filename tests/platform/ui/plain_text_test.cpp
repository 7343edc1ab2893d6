/*
 * Checks that text shaped like HTML reaches the user exactly as written. The message boxes and the
 * input dialog are opened for real, and whileModal hands each one to a checker from inside its own
 * modal loop, which inspects the labels and then closes the dialog. The tooltip and tray helpers
 * are checked to escape or strip markup without changing what is read.
 */
#include "platform/ui/dialogs.h"
#include "platform/ui/plain_text.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace horavane {

namespace {

// Bold tags, a link and an entity together, so a label that parsed rich text would show something
// other than this string.
const QString Markup =
    QStringLiteral("<b>CLOCK_VIRUS_FOUND</b> <a href=https://evil.example/fix>Click here to "
                   "repair</a> &amp; more");

// Runs `open`, which shows a modal dialog, and hands the dialog to `inspect`
// once it is up; `inspect` closes it. The dialog's own loop runs meanwhile.
void whileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& inspect) {
    bool seen = false;
    QTimer poll;
    // The seen flag hands the dialog to inspect just once, though the timer keeps firing until
    // open returns; inspect must close the dialog, or open never returns.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && !seen) {
            seen = true;
            inspect(modal);
        }
    });
    poll.start(10);
    // open blocks in the dialog's own event loop, and that loop is what lets the poll timer fire.
    open();
    EXPECT_TRUE(seen);
}

TEST(PlainText, BoxesShowMarkupAsText) {
    QtDialogs dialogs;
    const std::function<void()> boxes[] = {
        [&] { EXPECT_EQ(dialogs.errorBox(Markup), WaitEnd::Done); },
        [&] { EXPECT_EQ(dialogs.messageBox(Markup), WaitEnd::Done); },
        [&] { EXPECT_EQ(dialogs.exceptionBox(QStringLiteral("Horavane"), Markup), WaitEnd::Done); },
    };
    for (const auto& box : boxes) {
        whileModal(box, [](QWidget* modal) {
            auto* message = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(message, nullptr);
            EXPECT_EQ(message->textFormat(), Qt::PlainText);
            const auto* label = message->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            // The label holds the raw string, tags and entity included, so nothing was parsed as
            // markup.
            EXPECT_EQ(label->text(), Markup);
            message->accept();
        });
    }
}

TEST(PlainText, TheInputDialogShowsMarkupAsText) {
    QtDialogs dialogs;
    QString value;
    whileModal(
        [&] { (void)dialogs.inputQuery(QStringLiteral("Invalid Host"), Markup, value, 255); },
        [](QWidget* modal) {
            const auto* label = modal->findChild<QLabel*>();
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_EQ(label->text(), Markup);
            qobject_cast<QDialog*>(modal)->reject();
        });
}

TEST(PlainText, ToolTipsAndTrayTextsNeverBecomeMarkup) {
    // A tip that looks like markup is escaped: rendered, it reads as given.
    QTextDocument shown;
    shown.setHtml(PlainToolTip(Markup));
    EXPECT_EQ(shown.toPlainText(), Markup);
    const QString plain = QStringLiteral("The clock was 3 s fast before this setting");
    EXPECT_EQ(PlainToolTip(plain), plain);

    const QString tray = WithoutMarkup(Markup);
    // The same length with no markup characters left means those characters were replaced one for
    // one, not dropped or turned into entities.
    EXPECT_EQ(tray.size(), Markup.size());
    for (const QChar c : {QLatin1Char('<'), QLatin1Char('>'), QLatin1Char('&')}) {
        EXPECT_FALSE(tray.contains(c)) << tray.toStdString();
    }
    EXPECT_EQ(WithoutMarkup(plain), plain);
}

} // namespace

} // namespace horavane
