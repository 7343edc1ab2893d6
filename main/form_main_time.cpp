// Time setting: the "Set The Time" command and the live clock.

#include "main/build_date.h"
#include "main/clock_step.h"
#include "main/form_main.h"
#include "main/history.h"
#include "main/reply_conversion.h"
#include "main/reply_trust.h"
#include "main/server_time_estimate.h"
#include "main/setting_log.h"
#include "main/setting_run.h"
#include "main/time_texts.h"
#include "net/daytime_client.h"
#include "platform/clock/clock.h"
#include "platform/clock/monotonic_clock.h"
#include "platform/errors.h"
#include "platform/int_text.h"
#include "platform/log.h"
#include "platform/shell/tray_shell.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/plain_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

namespace horavane {

namespace {

// The time-out field holds seconds; the client takes milliseconds in a
// signed 32-bit value.
constexpr long long MaxTimeOutSeconds = 2147483;

bool allDigits(const QString& text) {
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

bool timeOutTooLarge(const QString& text) {
    if (text.isEmpty() || !allDigits(text)) {
        return false;
    }
    long long seconds = 0;
    for (const QChar c : text) {
        seconds = seconds * 10 + (c.unicode() - '0');
        if (seconds > MaxTimeOutSeconds) {
            return true;
        }
    }
    return false;
}

using SteadyPoint = std::chrono::steady_clock::time_point;

std::int64_t micros(SteadyPoint t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

SteadyPoint steadyAt(std::int64_t micros) {
    return SteadyPoint(
        std::chrono::duration_cast<SteadyPoint::duration>(std::chrono::microseconds(micros)));
}

} // namespace

void TFormMain::Button2Click() {
    // A daily setting refining in the background becomes the user's: it
    // stops refining and writes what it knows now, with no busy box.
    if (m_setting != nullptr && m_setting->takeOver()) {
        qCInfo(lcDaily, "\"Set The Time\" takes over the daily setting in progress: it writes "
                        "what its replies tell so far");
        return;
    }
    (void)setTheTime(SettingInProgress::Origin::User, 1);
}

void TFormMain::cancelDailySetting() {
    if (m_setting != nullptr && m_setting->cancel()) {
        qCInfo(lcDaily, "the daily setting in progress was cancelled (%s); the clock is not set",
               autoSetActive == 0 ? "automatic setting suspended" : "\"Only when asked\" chosen");
    }
}

bool TFormMain::setTheTime(SettingInProgress::Origin origin, int queries) {
    const QPointer<TDaytimeClient> client = DaytimeClient1;
    if (client.isNull() || m_shuttingDown) {
        return false;
    }
    // A second run while one waits for the server (or for the clock) would
    // reconfigure the client under the running query.
    if (m_setting != nullptr || client->IsConnected()) {
        (void)m_services.dialogs.errorBox(
            QStringLiteral("You must wait until your connection is\n reset with the server and "
                           "try again."));
        return false;
    }
    SettingRun run(origin, client);
    m_setting = &run.setting;
    const auto forget = qScopeGuard([this] { m_setting = nullptr; });
    // Ends the pause or the query under way; a query that would give the
    // first reply runs on when the setting is only to stop refining.
    run.setting.interrupt = [this, &run](bool keepQuery) {
        if (keepQuery && run.estimate.replies() == 0) {
            return;
        }
        if (m_waitLoop != nullptr) {
            m_waitLoop->quit();
        } else if (!run.client.isNull()) {
            run.client->Cancel();
        }
    };

    if (!prepareSetting(run)) {
        return false;
    }
    // A first query that fails is the run's error.
    if (!goOn(run, waitForServersTurn(run.host)) || !goOn(run, askServer(run))) {
        return endCancelled(run);
    }
    if (!refineSetting(run, queries)) {
        return endCancelled(run);
    }
    // The user's current choice decides, whatever the setting was told: a
    // daily setting writes only while the daily mode is chosen and automatic
    // setting is active.
    if (run.setting.origin() == SettingInProgress::Origin::Daily &&
        (!RadioButton1->isChecked() || autoSetActive == 0)) {
        (void)run.setting.cancel();
    }
    if (run.setting.cancelled() || m_shuttingDown || run.client.isNull()) {
        return endCancelled(run);
    }
    return writeSetting(run);
}

bool TFormMain::goOn(const SettingRun& run, WaitEnd end) const {
    // Every wait runs the event loop, and a shut-down or the user's
    // cancelling may come inside it: the run goes on only after a wait that
    // was done, with the client still there, the program not ending and the
    // setting still wanted. Otherwise it records nothing.
    return end == WaitEnd::Done && !run.client.isNull() && !m_shuttingDown &&
           !run.setting.cancelled();
}

bool TFormMain::endCancelled(const SettingRun& run) {
    // A daily setting cancelled while it ran ends as if it had not run: no
    // word in the status bar but what is true when nothing runs.
    if (run.setting.cancelled() && !m_shuttingDown) {
        StatusBar1->setSimpleText(autoSetActive == 0 ? QString::fromLatin1(SuspendedText)
                                                     : QString());
    }
    return false;
}

bool TFormMain::prepareSetting(SettingRun& run) {
    if (!allDigits(Edit4->text())) {
        Edit4->setText(QStringLiteral("30"));
    }
    const int zone = ComboBox1->currentIndex();
    if (zone < 0 || zone >= static_cast<int>(TimeZoneChoice.size())) {
        if (goOn(run,
                 m_services.dialogs.errorBox(QStringLiteral("You must specify a time zone.")))) {
            run.client->Disconnect();
        }
        return false;
    }
    if (timeOutTooLarge(Edit4->text())) {
        if (goOn(run, m_services.dialogs.errorBox(
                          QStringLiteral("The time-out must be at most %1 seconds.")
                              .arg(MaxTimeOutSeconds)))) {
            run.client->Disconnect();
        }
        return false;
    }
    run.zoneOffsetHours = TimeZoneChoice[static_cast<std::size_t>(zone)].offsetHours;
    run.daylight = CheckBox1->isChecked();

    TDaytimeClient& client = *run.client;
    client.ReportLevel = 2;
    client.TimeOut = StrToInt(Edit4->text().toStdString()) * 1000;
    client.Host = Edit1->text().toStdString();
    client.Port = StrToInt(Edit2->text().toStdString());
    run.host = client.Host;
    return true;
}

WaitEnd TFormMain::askServer(SettingRun& run) {
    // One query: its reply read once and checked, its moments on the
    // monotonic clock, added to what the replies tell together. Every
    // failure is raised; nothing is kept of a query that did not end well.
    std::string reply;
    WaitEnd fetched = WaitEnd::Abandoned;
    const SteadyPoint started = m_services.monotonic.now();
    try {
        fetched = run.client->FetchTime(reply);
    } catch (const Exception&) {
        if (m_shuttingDown || run.setting.cancelled()) {
            return WaitEnd::Abandoned; // ended by the user or the shut-down
        }
        throw;
    }
    if (!goOn(run, fetched)) {
        return WaitEnd::Abandoned;
    }
    // Read once: the checks, the local time shown and the clock's instant
    // all work on the one reading.
    const DaytimeReply sent = ReadServerReply(reply);
    const ServerTime converted = ConvertReply(sent, run.zoneOffsetHours, run.daylight);
    // A date that does not exist is refused here, before anything changes.
    QueryTiming t;
    t.replySecond = ReplyInstantMicros(sent);
    t.startedAt = micros(started);
    t.connectedAt = micros(run.client->ConnectedAt());
    t.arrivedAt = micros(run.client->ReplyArrivedAt());
    run.shown.push_back(converted);
    run.trips.push_back(t.arrivedAt - t.connectedAt);
    run.estimate.add(t);
    return WaitEnd::Done;
}

bool TFormMain::refineSetting(SettingRun& run, int queries) {
    // The daily setting asks again, each query timed so that the server's
    // next second begins in the middle of what is still unknown. A reply
    // set aside is asked again, and a path that jitters gets a few more
    // replies: at most seven in all, each at its server's turn. Taken over
    // or cancelled, it stops at once; which of the two is decided after.
    ServerTimeEstimate& estimate = run.estimate;
    while (run.setting.refining() && estimate.wantsAnother(queries)) {
        const int query = estimate.replies() + 1;
        const SteadyPoint earliest = m_turns.NameTurn(run.host);
        const SteadyPoint start =
            steadyAt(estimate.nextStart(micros(earliest), estimate.typicalLead()));
        const QString status =
            QStringLiteral("Refining the time, %1 of %2").arg(query).arg(std::max(queries, query));
        WaitEnd waited = waitUntil(start, [&status](long long) { return status; });
        if (waited == WaitEnd::Done && run.setting.refining()) {
            waited = waitForServersTurn(run.host); // another copy may have asked it meanwhile
        }
        if (!run.setting.refining()) {
            return true;
        }
        if (!goOn(run, waited)) {
            return false;
        }
        try {
            if (!goOn(run, askServer(run))) {
                return !run.setting.refining();
            }
        } catch (const Exception&) {
            return true; // the best estimate so far stands
        }
    }
    return true;
}

bool TFormMain::writeSetting(SettingRun& run) {
    const ServerTimeEstimate& estimate = run.estimate;
    // The window shows the latest reply the estimate kept, and the history
    // keeps its round trip.
    std::size_t latest = run.shown.size() - 1;
    for (int n = estimate.replies() - 1; n >= 0; --n) {
        if (!estimate.isSetAside(n)) {
            latest = static_cast<std::size_t>(n);
            break;
        }
    }
    const ServerTime set = run.shown[latest];
    if (!stepAllowed(run, set)) {
        if (!run.client.isNull() && !m_shuttingDown) {
            run.client->Disconnect();
        }
        return false;
    }
    // The clock takes the server's time (UTC) in one write, carried forward
    // to this moment, after any question; the chosen zone decides only what
    // the window shows and stores.
    const std::int64_t instant = estimate.instantAt(micros(m_services.monotonic.now()));
    const std::int64_t offBy = instant - m_services.clock.NowMicros();
    // A write still waiting for the system when the program began to shut
    // down may never happen; one that did happen comes after the shut-down's
    // own save, which nothing may follow. Either way nothing is recorded.
    // Once asked for, a write is not taken back: a setting cancelled while
    // the system writes is recorded as what it did.
    run.setting.interrupt = nullptr;
    const WaitEnd written = m_services.clock.SetTime(instant);
    if (written != WaitEnd::Done || run.client.isNull() || m_shuttingDown) {
        return false;
    }

    m_lastSetting = {estimate.replies(), estimate.setAside(), offBy, estimate.uncertainty()};
    ShowTime();
    const std::string lastSet = LastSetText(set);
    Label4->setText(QString::fromStdString(lastSet));
    reportClockOffset(offBy, estimate.uncertainty());
    recordSetting(instant, offBy, estimate.uncertainty(), run.trips[latest], estimate.replies());
    SetHistory();
    // Today is done: both marks name the day just set.
    History.LastSetDayMark = LastSetDayMark(lastSet);
    History.TodayDayMark = History.LastSetDayMark;
    if (!run.client.isNull()) {
        run.client->Disconnect();
    }
    noteUnsavedSettings();
    return true;
}

bool TFormMain::stepAllowed(SettingRun& run, const ServerTime& given) {
    const std::int64_t now = m_services.clock.NowMicros();
    const std::int64_t offBy = run.estimate.instantAt(micros(m_services.monotonic.now())) - now;
    const bool asking = run.setting.origin() == SettingInProgress::Origin::User;
    switch (DecideStep(now, now + offBy, BuildDateMicros(), asking)) {
    case StepDecision::Make:
        return true;
    case StepDecision::Refuse:
        refuseDailyStep(offBy);
        return false;
    case StepDecision::Ask:
        break;
    }
    // The zone the replies were converted for, whatever the list shows now.
    std::string zoneName;
    for (const TimeZoneEntry& zone : TimeZoneChoice) {
        if (zone.offsetHours == run.zoneOffsetHours) {
            zoneName = zone.text;
        }
    }
    const QString text = QString::fromStdString(StepQuestionText(run.host, given, zoneName, offBy));
    return goOn(run, m_services.dialogs.question(text, QStringLiteral("&Set")));
}

void TFormMain::refuseDailyStep(std::int64_t offBy) {
    m_stepRefused = true;
    qCInfo(lcDaily).noquote() << QString::fromStdString(StepRefusedText(offBy));
    // The look comes again and again until the day is done; the tray says it
    // once a day.
    const std::string today = TodayDayMark(ShownTime());
    if (m_stepRefusalToldOn != today) {
        m_stepRefusalToldOn = today;
        m_services.tray.ShowMessage(QStringLiteral("Horavane"),
                                    QString::fromStdString(StepRefusedMessage(offBy)));
    }
}

WaitEnd TFormMain::waitForServersTurn(const std::string& host) {
    return m_turns.WaitForName(host);
}

WaitEnd TFormMain::waitUntil(std::chrono::steady_clock::time_point moment,
                             const std::function<QString(long long secondsLeft)>& status) {
    using namespace std::chrono;
    // Waits in the event loop, so the window stays live; the status bar says
    // what is awaited, once a second.
    for (auto now = m_services.monotonic.now(); now < moment; now = m_services.monotonic.now()) {
        if (m_shuttingDown) {
            return WaitEnd::Abandoned;
        }
        const auto left = duration_cast<milliseconds>(moment - now + microseconds(999)).count();
        const long long seconds = (left + 999) / 1000;
        StatusBar1->setSimpleText(status(seconds));
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setSingleShot(true);
        bool ticked = false;
        connect(&tick, &QTimer::timeout, &loop, [&loop, &ticked] {
            ticked = true;
            loop.quit();
        });
        tick.start(static_cast<int>(left - (seconds - 1) * 1000));
        m_waitLoop = &loop;
        const auto forget = qScopeGuard([this] { m_waitLoop = nullptr; });
        loop.exec();
        if (!ticked) {
            return WaitEnd::Abandoned; // the loop was ended from outside
        }
    }
    // The tick may have come inside a shut-down's own box, which outlasted
    // the wait: the wait is over, and so is the program.
    return m_shuttingDown ? WaitEnd::Abandoned : WaitEnd::Done;
}

void TFormMain::reportClockOffset(std::int64_t offBy, std::int64_t uncertainty) {
    LogClockSet(offBy, uncertainty);
    // Said only as far as the replies prove it.
    const QString text = QString::fromStdString(ClockOffsetText(offBy, uncertainty));
    Label4->setToolTip(PlainToolTip(text));
    // Only an offset above 2 s is worth a message of its own.
    const std::int64_t tenths = ClockOffsetTenths(offBy);
    if (RadioButton1->isChecked() && (tenths > 20 || tenths < -20)) {
        m_services.tray.ShowMessage(QStringLiteral("Horavane"), text);
    }
}

void TFormMain::About1Click() {
    Button2Click();
}

void TFormMain::ShowTime() {
    const LocalTime now = ShownTime();
    Label3->setText(QString::fromStdString(ClockText(now)));
    History.TodayDayMark = TodayDayMark(now);
}

// The window speaks one zone: once a zone is chosen, the clock shows the
// machine's time in that zone and its daylight rule, the conversion the
// last-set text gets, and "today" is that zone's date, so the day marks
// compare dates of one zone. Before a zone is chosen the clock is the
// machine's own.
LocalTime TFormMain::ShownTime() {
    const int zone = ComboBox1->currentIndex();
    if (zone < 0 || zone >= static_cast<int>(TimeZoneChoice.size())) {
        return m_services.clock.GetLocalTime();
    }
    return ZoneTime(m_services.clock.NowMicros(),
                    TimeZoneChoice[static_cast<std::size_t>(zone)].offsetHours,
                    CheckBox1->isChecked());
}

} // namespace horavane
