// The history of settings: each setting that wrote the clock is recorded,
// and "History..." shows them with the drift they tell.

#include "main/form_main.h"
#include "main/history_window.h"
#include "main/reply_conversion.h"
#include "net/daytime_client.h"
#include "platform/errors.h"

#include <QCheckBox>
#include <QComboBox>

namespace horavane {

void TFormMain::recordSetting(std::int64_t atMicros, std::int64_t offsetMicros,
                              std::int64_t uncertaintyMicros, std::int64_t roundTripMicros,
                              int queries) {
    SettingRecord record;
    record.atMicros = atMicros;
    // Without a client, the record keeps empty server and address fields.
    if (!DaytimeClient1.isNull()) {
        record.server = DaytimeClient1->Host;
        record.address = DaytimeClient1->ConnectedAddress().text();
    }
    record.offsetMicros = offsetMicros;
    record.uncertaintyMicros = uncertaintyMicros;
    record.roundTripMicros = roundTripMicros;
    record.queries = queries;
    // A setting counts as Daily only when one is in progress and came from the daily timer; with
    // no setting in progress it is put down to the user.
    record.by = m_setting != nullptr && m_setting->origin() == SettingInProgress::Origin::Daily
                    ? SettingRecord::By::Daily
                    : SettingRecord::By::User;

    const RegistryHive::WriteResult result = m_services.hive.AppendSetting(record);
    // A history window already on screen is reloaded so the new record shows at once; a hidden one
    // is reloaded when "History.." opens it.
    if (result == RegistryHive::WriteResult::Written) {
        if (!m_historyWindow.isNull() && m_historyWindow->isVisible()) {
            showHistoryRecords();
        }
        return;
    }
    const std::string path = m_services.hive.path();
    std::string cause = "could not be written";
    // Any other failed result keeps the general wording "could not be written".
    if (result == RegistryHive::WriteResult::ReadOnly) {
        cause = "is read-only";
    } else if (result == RegistryHive::WriteResult::InUse) {
        cause = "is in use by another program";
    }
    const std::string message =
        "The settings file " + path + " " + cause + "; this setting is not in the history.";
    // Said once the setting has finished, so a file that cannot take the
    // record never cuts a setting short; and said once in a run, not when a
    // save has named the file already.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            // The message reaches the user only as the exception thrown inside runGuarded; the
            // checks run at delivery time, so a save that names the file after this call was
            // queued still silences it.
            runGuarded("recordSetting", [this, message] {
                if (m_shuttingDown || m_settingsFileNamed || m_historyNotKeptSaid) {
                    return;
                }
                // Set before the throw, which leaves the lambda, so a second queued report in this
                // run returns early.
                m_historyNotKeptSaid = true;
                throw ERegistryException(message);
            });
        },
        Qt::QueuedConnection);
}

THistoryWindow* TFormMain::historyWindow() const {
    return m_historyWindow;
}

void TFormMain::History1Click() {
    // The window is built once and kept; later clicks only reload its records.
    if (m_historyWindow.isNull()) {
        m_historyWindow = new THistoryWindow(m_scale, font(), this);
        showHistoryRecords();
        m_historyWindow->fitInside(availableGeometry());
        // Dates follow the zone the window is set to.
        connect(ComboBox1, &QComboBox::currentIndexChanged, m_historyWindow,
                [this] { refreshVisibleHistory(); });
        // The zone connections are made only at creation, so each change refreshes once; with the
        // window as context they end when it is destroyed.
        connect(CheckBox1, &QCheckBox::toggled, m_historyWindow,
                [this] { refreshVisibleHistory(); });
    } else {
        showHistoryRecords();
    }
    m_historyWindow->show();
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
}

// A hidden window is not reloaded here, since the next "History..." click reloads it.
void TFormMain::refreshVisibleHistory() {
    if (!m_historyWindow.isNull() && m_historyWindow->isVisible()) {
        runGuarded("showHistoryRecords", [this] { showHistoryRecords(); });
    }
}

void TFormMain::showHistoryRecords() {
    using State = RegistryHive::FileState;
    RegistryHive::Session session(m_services.hive, RegistryHive::Session::Mode::Read);
    std::vector<SettingRecord> records = session.ReadSettings();
    const State state = session.state();
    const std::string cause = session.failure();
    // The read session is committed straight after reading, before the window is filled, and the
    // state and cause are taken first.
    session.Commit();
    QString problem;
    // Any state outside these four leaves `problem` empty, and the window gets no notice.
    if (state == State::Locked || state == State::Damaged || state == State::Foreign ||
        state == State::Unreadable) {
        // The file and what keeps it from being read, as the session says it.
        problem =
            QString::fromStdString(cause) + QStringLiteral("; the history could not be read.");
    }
    m_historyWindow->setRecords(std::move(records), m_services.clock.NowMicros(), shownZone(),
                                problem);
}

ZoneClock TFormMain::shownZone() {
    const int zone = ComboBox1->currentIndex();
    // Index -1, the list's state until a zone is picked, and any index past the table fall back to
    // the machine's local time.
    if (zone < 0 || zone >= static_cast<int>(TimeZoneChoice.size())) {
        return [](std::int64_t utcMicros) {
            return LocalTimeFromMicros(utcMicros);
        };
    }
    // Offset and daylight are copied into the clock, so a later change of zone or checkbox does
    // not alter a clock already returned.
    const int offset = TimeZoneChoice[static_cast<std::size_t>(zone)].offsetHours;
    const bool daylight = CheckBox1->isChecked();
    return [offset, daylight](std::int64_t utcMicros) {
        return ZoneTime(utcMicros, offset, daylight);
    };
}

} // namespace horavane
