#include "support/form_fixture.h"
#include "support/time_zone.h"
#include "support/truth_server.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <set>

namespace horavane {

namespace {

using namespace std::chrono_literals;

// The server's time is the machine's less 123.456 s; each clock's error is
// measured against it at the moment of the write.
constexpr std::int64_t Shift = -123456000;

class AccuracyTest : public FormFixture {
protected:
    ScopedTimeZone machineZone{"EST5"};

    TFormMain& ready(const TruthDaytimeServer& server) {
        TFormMain& f = create();
        f.Edit1->setText(QStringLiteral("127.0.0.1"));
        f.Edit2->setText(QString::number(server.port()));
        f.Edit4->setText(QStringLiteral("5"));
        f.ComboBox1->setCurrentIndex(1);
        return f;
    }
};

// One query: the server stamps at 0.9 of its second, 150 ms each way. The
// second it names is 0.9 s behind; the middle of it is within half a second.
TEST_F(AccuracyTest, OneQueryIsWithinHalfASecond) {
    TruthDaytimeServer server(Shift, 150ms);
    TruthClock truthClock(0, Shift);
    clockInUse = &truthClock;
    TFormMain& f = ready(server);
    server.waitForPhase(0.75);
    f.Button2->click();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text.toStdString();
    ASSERT_EQ(truthClock.errors.size(), 1u);
    EXPECT_LE(std::abs(truthClock.errors[0]), 520000) << truthClock.errors[0];
    EXPECT_EQ(server.accepted(), 1) << "a click asks once";
}

// The daily setting, its 4 s spacing shortened: a clock that was exactly
// right, first asked at 0.7 of the server's second, ends within 50 ms after
// five timed queries and is said to have been right.
TEST_F(AccuracyTest, FiveTimedQueriesAreWithinFiftyMilliseconds) {
    TruthDaytimeServer server(Shift, 20ms);
    TruthClock truthClock(Shift, Shift);
    clockInUse = &truthClock;
    serverQueryIntervalMs = 300;
    TFormMain& f = ready(server);
    std::set<QString> seen;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] { seen.insert(f.StatusBar1->SimpleText()); });
    watcher.start(10);
    server.waitForPhase(0.68);
    f.setTheTime(SettingInProgress::Origin::User, 5);
    watcher.stop();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text.toStdString();
    EXPECT_EQ(server.accepted(), 5);
    ASSERT_EQ(truthClock.errors.size(), 1u) << "written once";
    EXPECT_LE(std::abs(truthClock.errors[0]), 50000) << truthClock.errors[0];
    EXPECT_EQ(f.Label4->toolTip(), "The clock was right to a tenth of a second");
    EXPECT_EQ(seen.count(QStringLiteral("Refining the time, 3 of 5")), 1u);
}

// A query after the first that fails ends the refinement: the clock is
// written once, from the first two replies, and no error is shown.
TEST_F(AccuracyTest, AFailedQueryKeepsTheEstimateSoFar) {
    TruthDaytimeServer server(Shift, 20ms);
    server.failFrom(3);
    TruthClock truthClock(0, Shift);
    clockInUse = &truthClock;
    serverQueryIntervalMs = 300;
    TFormMain& f = ready(server);
    f.setTheTime(SettingInProgress::Origin::User, 5);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text.toStdString();
    EXPECT_EQ(server.accepted(), 3);
    ASSERT_EQ(truthClock.errors.size(), 1u) << "written once";
    // Two replies leave a quarter of a second in doubt, some slack for the
    // delays of a loaded machine.
    EXPECT_LE(std::abs(truthClock.errors[0]), 300000) << truthClock.errors[0];
    EXPECT_TRUE(f.Label4->text().startsWith(QStringLiteral("Time last set on ")));
}

// A first query that fails is the run's error, as for a click.
TEST_F(AccuracyTest, AFailedFirstQueryIsTheError) {
    TruthDaytimeServer server(Shift, 0ms);
    server.failFrom(1);
    TruthClock truthClock(0, Shift);
    clockInUse = &truthClock;
    serverQueryIntervalMs = 300;
    TFormMain& f = ready(server);
    application.Guard([&] { f.setTheTime(SettingInProgress::Origin::User, 5); });
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Connection closed by the server without a reply");
    EXPECT_EQ(server.accepted(), 1);
    EXPECT_TRUE(truthClock.errors.empty());
}

} // namespace

} // namespace horavane
