// "History...": the window of the settings the clock has had.

#include "main/history_window.h"
#include "main/layout_scale.h"
#include "support/desktop_font.h"
#include "support/form_fixture.h"
#include "support/server_time.h"
#include "support/time_zone.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <fstream>

namespace horavane {

namespace {

using By = SettingRecord::By;
constexpr int Eastern = 1;
// Microseconds in an hour. The LL keeps the product in 64 bits, since 3600 × 1,000,000 = 3.6e9 is
// already past a 32-bit int, and 8 * 24 * Hour goes far beyond it.
constexpr std::int64_t Hour = 3600LL * 1000000;

// What a tool tip shows: its markup read, as QToolTip reads it.
QString shownText(const QString& tip) {
    // Plain text is shown as it is. Only text Qt takes for rich text goes through a document, so
    // tags drop out and entities such as &amp; read as &.
    if (!Qt::mightBeRichText(tip)) {
        return tip;
    }
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// A week of daily settings on a clock that loses 1.8 s a day, a setting of
// the user's before and after; the clock reads 2026-12-16 21:00 UTC.
class HistoryWindowTest : public FormFixture {
protected:
    // Fixes the fixture's clock at Now, the instant that week() and at() count every record's time
    // back from.
    HistoryWindowTest() { clock.now = Now; }

    void seed(const std::vector<SettingRecord>& records) {
        for (const SettingRecord& r : records) {
            // Records are written before create() builds the form. The ASSERT ends the test at the
            // first record the hive does not report as Written.
            ASSERT_EQ(hive.AppendSetting(r), RegistryHive::WriteResult::Written);
        }
    }

    // Offsets go from seconds to microseconds: -0.5 becomes -500000, shown as "0.500 s fast", and
    // 1.8 becomes 1800000. The fixed uncertainty of 31000 µs reads "0.031 s", and a Daily record
    // counts 5 queries against 1 for any other.
    static SettingRecord at(std::int64_t micros, double seconds, By by = By::Daily,
                            const char* server = "time.nist.gov") {
        SettingRecord r;
        r.atMicros = micros;
        r.server = server;
        r.address = "129.6.15.28";
        r.offsetMicros = static_cast<std::int64_t>(seconds * 1e6);
        r.uncertaintyMicros = 31000;
        r.roundTripMicros = 84000;
        r.queries = by == By::Daily ? 5 : 1;
        r.by = by;
        return r;
    }

    std::vector<SettingRecord> week() const {
        // Nine records in all, oldest first: a user setting 8 days back at -0.5 s, seven daily
        // ones, and a user setting 2 hours back.
        std::vector<SettingRecord> records = {at(Now - 8 * 24 * Hour, -0.5, By::User)};
        for (int day = 0; day < 7; ++day) {
            // Day 0 lands 7 days back with 0.2 s; days 1 to 6 land 6 to 1 days back, each 1.8 s
            // slow, which gives the drift of 1.8 s a day.
            records.push_back(at(Now - (7 - day) * 24 * Hour, day == 0 ? 0.2 : 1.8));
        }
        // The newest record: 19:00 UTC, which is 2:00 PM Eastern, the first row the table shows.
        records.push_back(at(Now - 2 * Hour, 0.15, By::User));
        return records;
    }

    // The window as "History..." opens it, the dates in Eastern time.
    THistoryWindow& open(TFormMain& f) {
        f.ComboBox1->setCurrentIndex(Eastern);
        f.CheckBox1->setChecked(false);
        f.History1->trigger();
        THistoryWindow* w = f.historyWindow();
        // EXPECT and not ASSERT, because gtest's ASSERT macros only compile in functions that
        // return void.
        EXPECT_NE(w, nullptr);
        return *w;
    }

    // 21:00 UTC on the clock's day is 4:00 PM in Eastern time, five hours behind.
    const std::int64_t Now = UtcMicros(2026, 12, 16, 21, 0, 0);
};

TEST_F(HistoryWindowTest, BuiltOnFirstUseOnly) {
    TFormMain& f = create();
    EXPECT_EQ(f.historyWindow(), nullptr) << "nothing of it at start-up";
    EXPECT_EQ(f.findChild<THistoryWindow*>(), nullptr);
    // The first trigger, from either menu, builds the window. The later one must find the same
    // object again.
    f.History2->trigger(); // from the tray menu
    THistoryWindow* first = f.historyWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    first->CloseButton->click();
    EXPECT_FALSE(first->isVisible());
    f.History1->trigger();
    EXPECT_EQ(f.historyWindow(), first) << "made once, shown again";
    EXPECT_TRUE(first->isVisible());
}

TEST_F(HistoryWindowTest, ShowsTheRecordsTheDriftAndThePicture) {
    seed(week());
    TFormMain& f = create();
    THistoryWindow& w = open(f);
    EXPECT_EQ(w.windowTitle(), "Horavane: History");
    // The drift comes from the daily settings, each 1.8 s slow a day after the last. The doubt
    // comes from their 0.031 s uncertainty.
    EXPECT_EQ(w.DriftLabel->text().toStdString(),
              "This clock loses about 1.8 s a day, give or take 0.03 s");
    EXPECT_FALSE(w.ProblemLabel->isVisible());
    // Every record of week() gets a row: 1 + 7 + 1 = 9.
    ASSERT_EQ(w.Table->rowCount(), 9);
    // The newest first, the time in the chosen zone (Eastern, 5 hours
    // behind UTC).
    const QStringList newest = {
        "12/16/2026 2:00:00 PM", "time.nist.gov", "0.150 s slow", "0.031 s", "1", "User"};
    for (int column = 0; column < newest.size(); ++column) {
        EXPECT_EQ(w.Table->item(0, column)->text(), newest[column]) << column;
    }
    EXPECT_EQ(w.Table->horizontalHeaderItem(0)->text(), "Date and time");
    EXPECT_EQ(w.Table->horizontalHeaderItem(5)->text(), "By");
    EXPECT_EQ(w.Plot->picture().records.size(), 9u);
    // The largest offset, 1.8 s, plus its 0.031 s doubt is 1.831 s, which the axis rounds up to 2
    // s, or 2,000,000 µs.
    EXPECT_EQ(w.Plot->offsetLimit(), 2000000) << "1.8 s and its doubt fit under 2 s";

    // Sorted by offset: the smallest first, by number and not by text.
    w.Table->sortByColumn(2, Qt::AscendingOrder);
    // The sort goes by signed offset: -0.5 (fast) comes first, then 0.15, 0.2 and the 1.8 s rows.
    // A sort by text would put "0.150" before "0.500".
    EXPECT_EQ(w.Table->item(0, 2)->text(), "0.500 s fast");
    EXPECT_EQ(w.Table->item(1, 2)->text(), "0.150 s slow");
    EXPECT_EQ(w.Table->item(2, 2)->text(), "0.200 s slow");
    EXPECT_EQ(w.Table->item(8, 2)->text(), "1.800 s slow");

    // Another zone: the dates follow it.
    f.ComboBox1->setCurrentIndex(4); // Pacific
    // The sort by date descending brings the newest row back to the top. Under Pacific, eight
    // hours behind UTC, its 19:00 UTC reads 11:00 AM, so a change of zone rewrites the dates
    // already listed.
    w.Table->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(w.Table->item(0, 0)->text(), "12/16/2026 11:00:00 AM");

    // The picture is drawn, and differs from an empty one.
    const QImage drawn = w.Plot->grab().toImage();
    // Empty records, with a zone function five hours behind, take the window to its "not enough
    // history" state. That changes the label and the plot.
    w.setRecords({}, Now, [](std::int64_t t) { return ZoneTime(t, -5, false); });
    EXPECT_EQ(w.DriftLabel->text(),
              "There is not enough history yet to tell how this clock drifts");
    EXPECT_NE(w.Plot->grab().toImage(), drawn);
}

TEST_F(HistoryWindowTest, CopyPutsTheRecordsAsTabSeparatedText) {
    std::vector<SettingRecord> records = week();
    // Only the two oldest are kept: the user setting at -0.5 s and the first daily one at 0.2 s.
    records.resize(2);
    records[1].server = "time\tnist\ngov"; // a tab or a line break of its own stays inside
    seed(records);
    TFormMain& f = create();
    THistoryWindow& w = open(f);
    // Cleared first, so a text left on the clipboard cannot pass for the copy.
    QApplication::clipboard()->clear();
    w.CopyButton->click();
    // The rows come newest first. Each tab or line break inside a field became a space, so every
    // row stays on one line with eight columns. Offsets are signed seconds to six places, so
    // -500000 µs reads -0.500000.
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Date and time\tServer\tAddress\tOffset (s)\tUncertainty (s)\tRound trip (s)\t"
              "Queries\tBy\n"
              "12/09/2026 4:00:00 PM\ttime nist gov\t129.6.15.28\t0.200000\t0.031000\t0.084000\t5\t"
              "Daily\n"
              "12/08/2026 4:00:00 PM\ttime.nist.gov\t129.6.15.28\t-0.500000\t0.031000\t0.084000\t"
              "1\tUser\n");
}

TEST_F(HistoryWindowTest, MarkupInAStoredServerNameIsShownAsItIs) {
    const char* name = "<b>time</b>.test &amp; <a href='x'>more</a>";
    seed({at(Now - Hour, -0.5, By::User, name)});
    TFormMain& f = create();
    THistoryWindow& w = open(f);
    ASSERT_EQ(w.Table->rowCount(), 1);
    // The cell keeps the stored name character for character, tags and entity included.
    EXPECT_EQ(w.Table->item(0, 1)->text(), name);
    for (QLabel* label : w.findChildren<QLabel*>()) {
        // Every label is plain text, so markup in a name cannot be read as formatting or a link.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
    QAccessibleInterface* plot = QAccessible::queryAccessibleInterface(w.Plot);
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(plot->text(QAccessible::Description).contains(QString::fromLatin1(name)));
    // A tool tip, where there is one, shows the name as it is too.
    const QString tip = w.Table->item(0, 1)->toolTip();
    if (!tip.isEmpty()) {
        // shownText reads a tip the way a tool tip does, so a tip that carries the name must
        // escape its markup to show it literally.
        EXPECT_EQ(shownText(tip), QString::fromLatin1(name));
    }
}

TEST_F(HistoryWindowTest, ALongNameIsCutAndEveryColumnStaysInSight) {
    // 251 letters plus ".gov" make 255 characters.
    const std::string name = std::string(251, 'n') + ".gov"; // 255, the longest kept
    // The long name is the newer record (one hour back against two), so it is row 0.
    seed({at(Now - 2 * Hour, 0.3, By::User), at(Now - Hour, -0.5, By::User, name.c_str())});
    TFormMain& f = create();
    THistoryWindow& w = open(f);
    ASSERT_EQ(w.Table->rowCount(), 2);
    QTableWidgetItem* server = w.Table->item(0, 1);
    EXPECT_EQ(server->text().toStdString(), name) << "the cell holds it whole";
    EXPECT_EQ(shownText(server->toolTip()).toStdString(), name) << "the tool tip shows it whole";
    // Only a name that does not fit its cell gets a tool tip.
    EXPECT_TRUE(w.Table->item(1, 1)->toolTip().isEmpty()) << "time.nist.gov is not cut";
    EXPECT_EQ(w.Table->textElideMode(), Qt::ElideRight);

    // At the window's smallest size, every column is whole in the table's
    // view.
    w.resize(w.minimumSizeHint());
    // Events are processed so the resize and the layout take effect before sizes are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.size(), w.minimumSizeHint());
    const QHeaderView* header = w.Table->horizontalHeader();
    for (int column = 0; column < w.Table->columnCount(); ++column) {
        const int left = header->sectionViewportPosition(column);
        EXPECT_GE(left, 0) << column;
        // Each section must start at or right of the viewport's left edge and end within its
        // width, so no column is scrolled or cut off.
        EXPECT_LE(left + header->sectionSize(column), w.Table->viewport()->width()) << column;
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
            << "the header whole: " << column;
    }
}

TEST_F(HistoryWindowTest, NoRecordIsDrawnCleanly) {
    TFormMain& f = create();
    THistoryWindow& w = open(f);
    ASSERT_EQ(w.Table->rowCount(), 0);
    // Every header whole, the sort mark of the date's included.
    const QHeaderView* header = w.Table->horizontalHeader();
    for (int column = 0; column < w.Table->columnCount(); ++column) {
        // Even with no rows, each header's size hint counts its sort indicator.
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
    }
    // The sentence that there is nothing stays clear of the zero line: in
    // the middle of the plot, each column of pixels beside that line is
    // one colour all the way (the ground, or a day's grid line), as no
    // letter is drawn there.
    w.Plot->resize(w.Plot->minimumSize());
    QImage image(w.Plot->size(), QImage::Format_RGB32);
    w.Plot->render(&image);
    const QRgb ground = w.Plot->palette().color(QPalette::Base).rgb();
    // The scan covers four pixel rows above and below the middle of the centre column. The first
    // pixel that is not the Base colour marks the zero line.
    const int middle = image.height() / 2;
    int zero = -1;
    for (int y = middle - 4; y <= middle + 4 && zero < 0; ++y) {
        if (image.pixel(image.width() / 2, y) != ground) {
            zero = y;
        }
    }
    ASSERT_GE(zero, 0) << "the zero line runs through the middle";
    // The band above and below the line is one line of the plot's font high, where a sentence
    // would sit.
    const int band = QFontMetrics(w.Plot->font()).height();
    int lettered = 0;
    for (int x = image.width() / 3; x < 2 * image.width() / 3; ++x) {
        const QRgb first = image.pixel(x, zero - band);
        for (int y = zero - band; y <= zero + band; ++y) {
            // Rows zero-2 to zero+3 are skipped as the line itself. Any other pixel that differs
            // from the top of its column's band shows that something was drawn there.
            if ((y < zero - 2 || y > zero + 3) && image.pixel(x, y) != first) {
                ++lettered;
                break;
            }
        }
    }
    EXPECT_EQ(lettered, 0) << "columns with something drawn beside the zero line";
}

TEST_F(HistoryWindowTest, ThePictureSpeaksToScreenReaders) {
    seed(week());
    TFormMain& f = create();
    THistoryWindow& w = open(f);
    QAccessibleInterface* plot = QAccessible::queryAccessibleInterface(w.Plot);
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->role(), QAccessible::Graphic);
    EXPECT_EQ(plot->text(QAccessible::Name), "Offsets of the settings in the last 90 days");
    EXPECT_EQ(plot->text(QAccessible::Description),
              "This clock loses about 1.8 s a day, give or take 0.03 s. The last setting, on "
              "12/16/2026 at 2:00:00 PM "
              "from time.nist.gov, found the clock 0.150 s slow.");
    // Tested bitwise: StrongFocus and WheelFocus include the TabFocus bit too.
    EXPECT_TRUE(w.Plot->focusPolicy() & Qt::TabFocus) << "a screen reader reaches it by Tab";

    // With nothing recorded yet.
    w.setRecords({}, Now, [](std::int64_t t) { return ZoneTime(t, -5, false); });
    EXPECT_EQ(plot->text(QAccessible::Description),
              "There is not enough history yet to tell how this clock drifts. No setting has "
              "been recorded yet.");
}

TEST_F(HistoryWindowTest, FitsA1280By800ScreenAtFontFactorsOneAndTwo) {
    seed(week());
    const QRect laptop(0, 0, 1280, 800);
    for (const qreal points : {9.0, 22.0}) {
        const DesktopFont desktop(points);
        TFormMain& f = create();
        // The factor the main window derived from the desktop font. The window's 11-pixel font and
        // the minimum sizes below scale with it.
        const qreal factor = f.layoutScale();
        SCOPED_TRACE(testing::Message() << "factor " << factor);
        THistoryWindow& w = open(f);
        EXPECT_EQ(w.font().pixelSize(), Scaled(11, factor)) << "the main window's font";
        w.fitInside(laptop);
        QCoreApplication::processEvents();
        // The frame counts the window manager's border as well as the client area.
        const QRect frame(w.pos(), w.size().grownBy(w.frameAllowance()));
        EXPECT_TRUE(laptop.contains(frame)) << frame.width() << " x " << frame.height();
        // Every control whole, inside the window.
        for (QWidget* child : w.findChildren<QWidget*>()) {
            // Only visible controls placed directly on the window are checked.
            if (!child->isVisible() || child->parentWidget() != &w) {
                continue;
            }
            const std::string name = child->objectName().toStdString();
            EXPECT_TRUE(w.rect().contains(child->geometry())) << name;
            EXPECT_GE(child->width(), child->minimumSizeHint().width()) << name;
            EXPECT_GE(child->height(), child->minimumSizeHint().height()) << name;
        }
        EXPECT_GE(w.Plot->width(), Scaled(400, factor));
        EXPECT_GE(w.Plot->height(), Scaled(160, factor));
        EXPECT_GE(w.CopyButton->height(), Scaled(25, factor));
        EXPECT_LE(w.DriftLabel->sizeHint().width(), w.DriftLabel->width());
        if (factor == 1.0) {
            // With room to spare at factor 1, fitInside keeps the design size of 640 x 560.
            EXPECT_EQ(w.size(), QSize(640, 560)) << "the design size where there is room";
        }
    }
}

TEST_F(HistoryWindowTest, AFileThatCannotBeReadIsNamed) {
    QDir().mkpath(configHome.path() + "/horavane");
    // The settings file is 4096 bytes of 'x', which the hive cannot read as settings.
    std::ofstream(hive.path()) << std::string(4096, 'x');
    TFormMain& f = create();
    dialogs.shown.clear();
    THistoryWindow& w = open(f);
    EXPECT_TRUE(w.ProblemLabel->isVisible());
    EXPECT_EQ(w.ProblemLabel->text().toStdString(),
              "The settings file " + hive.path() + " is damaged; the history could not be read.");
    // A file that cannot be read leaves the table empty, with the problem label naming the file.
    EXPECT_EQ(w.Table->rowCount(), 0);
}

} // namespace

} // namespace horavane
