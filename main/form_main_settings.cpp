// Settings: load, apply at the first showing, save, and "Use Defaults".

#include "main/form_main.h"
#include "main/history.h"
#include "main/time_texts.h"
#include "platform/errors.h"
#include "platform/int_text.h"
#include "platform/log.h"
#include "platform/registry/registry_hive.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/edit_actions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>
#include <array>
#include <optional>

namespace horavane {

namespace {

constexpr const char* StoreName = SettingsKey;
constexpr const char* Section = SettingsSection;

std::string text(const QString& s) {
    return s.toStdString();
}
QString qtext(const std::string& s) {
    return QString::fromStdString(s);
}

// The nine stored values, in the order they are read and written, with
// their defaults.
const struct {
    std::string THistory::*member;
    const char* name;
    const char* fallback;
} StoredValues[] = {
    {&THistory::Host, "Host", DefaultHost},
    {&THistory::Port, "Port", "13"},
    {&THistory::TimeOut, "TimeOut", "30"},
    {&THistory::TimeZone, "TimeZone", "-1"},
    {&THistory::DST, "DST", "false"},
    {&THistory::Daily, "Daily", "false"},
    {&THistory::LastSet, "LastSet", NeverSetText},
    {&THistory::Width, "Width", "620"},
    {&THistory::Height, "Height", "384"},
};

// History's nine stored texts, in that order.
std::array<std::string, 9> CurrentHistoryValues() {
    std::array<std::string, 9> values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = History.*StoredValues[i].member;
    }
    return values;
}

} // namespace

void TFormMain::GetHistory() {
    // A load only reads: a first start's file and key are made by
    // createSettingsFile, once the window is on the screen.
    TRegIniFile store(m_services.hive, StoreName, TRegIniFile::Access::Read);
    m_unreadSettings.clear();
    m_settingsError = nullptr;
    // A stored text never holds a zero byte, so this default tells a value
    // that is missing from one that holds its default.
    const std::string absent("\0absent", 7);
    bool allStored = true;
    // Every value that can be read is read; one that cannot keeps its
    // member (and so its control) as it is, and the first such error is
    // reported once the apply step has done what it can.
    for (const auto& v : StoredValues) {
        try {
            const std::string read = store.ReadString(Section, v.name, absent);
            allStored = allStored && read != absent;
            History.*v.member = read == absent ? std::string(v.fallback) : read;
        } catch (const Exception&) {
            allStored = false;
            m_unreadSettings.insert(v.name);
            if (!m_settingsError) {
                m_settingsError = std::current_exception();
            }
        }
    }
    History.LastSetDayMark = LastSetDayMark(History.LastSet);
    m_settingsFileState = store.state();
    m_settingsFileFailure = store.failure();
    m_settingsKeyExisted = store.KeyExisted();
    // What the file holds, when it holds all nine: a save of the same texts
    // would write nothing new.
    m_settingsOnDisk.reset();
    if (allStored && m_settingsFileState == RegistryHive::FileState::Usable) {
        m_settingsOnDisk = CurrentHistoryValues();
    }
}

void TFormMain::createSettingsFile() {
    using State = RegistryHive::FileState;
    const bool wanted = m_settingsFileState == State::Missing ||
                        (m_settingsFileState == State::Usable && !m_settingsKeyExisted);
    if (m_shuttingDown || !wanted) {
        return;
    }
    TRegIniFile store(m_services.hive, StoreName);
    try {
        store.Close();
    } catch (const ERegistryException&) {
        // The state says what kept the file from being made, and the box
        // below says it once.
    }
    // As the close left it: a disk that was full leaves no file behind.
    const State state = store.state();
    m_settingsFileFailure = store.failure();
    m_settingsKeyExisted = state == State::Usable;
    if (state != State::Usable && state != State::Locked) {
        // A folder that cannot be written: said once, as a load that found
        // such a file says it.
        m_settingsFileState = state;
        (void)reportUnusableSettingsFile();
    }
}

void TFormMain::SetHistory() {
    // Until the stored settings have been put into the window, its fields
    // hold design values the user has never seen; saving them would replace
    // the user's settings, the daily choice included.
    if (!m_settingsShown) {
        if (m_settingsFileState == RegistryHive::FileState::Locked) {
            settingsNotSaved(SettingsFileInUseMessage(m_services.hive.path()));
        }
        return;
    }
    // This save takes the window as it is now: one that waited for the
    // typing to pause or for the second to pass has nothing left to do.
    m_typingPause->stop();
    m_saveSpacing->stop();
    const SettingsValues values = windowValues();
    for (std::size_t i = 0; i < values.size(); ++i) {
        History.*StoredValues[i].member = values[i];
    }
    if (m_settingsOnDisk == values) {
        return; // the file holds these already: nothing is written
    }
    const std::optional<std::string> failure = storeValues(values);
    if (failure) {
        settingsNotSaved(*failure);
        return;
    }
    m_lastSettingsWrite = m_services.monotonic.now();
    qCDebug(lcSettings).noquote() << "The settings were saved to"
                                  << QString::fromStdString(m_services.hive.path());
    // Saved: should the file fail later, that is news again.
    m_settingsFileNamed = false;
    m_settingsNotSaved = false;
    m_lastSaveFailure.clear();
}

TFormMain::SettingsValues TFormMain::windowValues() const {
    const QSize size = outerSize();
    return {text(Edit1->text()),
            text(Edit2->text()),
            text(Edit4->text()),
            IntToStr(ComboBox1->currentIndex()),
            CheckBox1->isChecked() ? "true" : "false",
            RadioButton1->isChecked() ? "true" : "false",
            text(Label4->text()),
            IntToStr(size.width()),
            IntToStr(size.height())};
}

std::optional<std::string> TFormMain::storeValues(const SettingsValues& values) {
    TRegIniFile store(m_services.hive, StoreName);
    using State = RegistryHive::FileState;
    if (store.state() == State::Damaged || store.state() == State::Foreign) {
        // Never written; the file may have been replaced during the run.
        return "The settings file " + m_services.hive.path() +
               (store.state() == State::Damaged ? " is damaged" : " belongs to another program") +
               "; the settings were not saved.";
    }
    // One unit: another copy saving at the same moment waits for the whole
    // save, and no reader ever sees half of it. A value that fails ends the
    // save; those before it stay written.
    try {
        for (std::size_t i = 0; i < values.size(); ++i) {
            store.WriteString(Section, StoredValues[i].name, values[i]);
        }
        store.Close();
    } catch (const ERegistryException& e) {
        return e.message();
    }
    m_settingsOnDisk = values;
    return std::nullopt;
}

void TFormMain::settingsNotSaved(const std::string& message) {
    m_settingsNotSaved = true;
    noteUnsavedSettings();
    if (!m_settingsFileNamed) {
        // The box says it, and what a box says is in the log as well.
        m_settingsFileNamed = true;
        m_lastSaveFailure = message;
        throw ERegistryException(message);
    }
    // One line for each failure that is news: the same cause again (the
    // next keystroke's save, the shut-down's) is not.
    if (message == m_lastSaveFailure) {
        return;
    }
    m_lastSaveFailure = message;
    qCWarning(lcSettings).noquote() << "Not saved:" << QString::fromStdString(message);
}

void TFormMain::noteUnsavedSettings() {
    if (m_settingsNotSaved && StatusBar1 != nullptr) {
        StatusBar1->setSimpleText(
            QStringLiteral("Settings are not being saved: the settings file cannot be written"));
    }
}

void TFormMain::FormActivate() {
    GetHistory();
    if (m_settingsFileState == RegistryHive::FileState::Locked) {
        // Nothing could be read: the window keeps its values, and saves stay
        // off so they cannot replace settings the user has not seen. This
        // box is the one word about it in this run.
        m_settingsFileNamed = true;
        throw ERegistryException(SettingsFileInUseMessage(m_services.hive.path()));
    }
    // From here on the window shows what was stored, value for value.
    m_settingsShown = true;
    if (reportUnusableSettingsFile() != WaitEnd::Done) {
        // The program began to end while the box was open: nothing is
        // applied, so nothing (the tray icon, the logon entry) comes back
        // after the shut-down took it away, and no save follows.
        m_settingsShown = false;
        return;
    }

    std::exception_ptr firstError = m_settingsError;
    // Applies one value unless it could not be read; a value that does not
    // convert leaves its control as it is and is reported after the step.
    auto apply = [&](const char* name, const auto& step) {
        if (m_unreadSettings.count(name) != 0) {
            return;
        }
        try {
            step();
        } catch (const Exception&) {
            if (!firstError) {
                firstError = std::current_exception();
            }
        }
    };
    apply("Width", [&] { setOuterWidth(StrToInt(History.Width)); });
    apply("Height", [&] { setOuterHeight(StrToInt(History.Height)); });
    // The stored size replaces the design size before the window first
    // reaches the screen, so it is centred at the size it opens with.
    if (!testAttribute(Qt::WA_Mapped)) {
        placeOnScreen();
    }
    apply("Host", [&] { Edit1->setText(qtext(History.Host)); });
    apply("Port", [&] { Edit2->setText(qtext(History.Port)); });
    apply("TimeOut", [&] { Edit4->setText(qtext(History.TimeOut)); });
    // Compared as texts, as it always was: "-2" and "10" compare greater
    // than "-1" and then select nothing.
    apply("TimeZone", [&] {
        if (History.TimeZone > std::string("-1")) {
            const int zone = StrToInt(History.TimeZone);
            ComboBox1->setCurrentIndex(zone >= 0 && zone < ComboBox1->count() ? zone : -1);
        }
    });
    apply("DST", [&] { CheckBox1->setChecked(History.DST == "true"); });
    // Choosing a button runs its handler only when it was not chosen before.
    apply("Daily", [&] { chooseStoredMode(History.Daily == "true"); });
    apply("LastSet", [&] { Label4->setText(qtext(History.LastSet)); });
    File1->menuAction()->setEnabled(true);
    for (QAction* item : {ShutDown3, Undo1, Cut1, Copy1, Paste1}) {
        item->setEnabled(true);
    }
    // The edit items follow their actions again from the next change on.
    ActionList1->update();
    if (firstError) {
        std::rethrow_exception(firstError);
    }
}

WaitEnd TFormMain::reportUnusableSettingsFile() {
    using State = RegistryHive::FileState;
    if (m_holdStartupBox || m_settingsFileNamed) {
        return WaitEnd::Done;
    }
    const QString path = QString::fromStdString(m_services.hive.path());
    QString text;
    switch (m_settingsFileState) {
    case State::Damaged:
    case State::Foreign:
        text = QStringLiteral("The settings file %1 %2. Horavane starts with its default settings "
                              "and will not change that file. To start afresh, move the file away "
                              "and start Horavane again.")
                   .arg(path, m_settingsFileState == State::Damaged
                                  ? QStringLiteral("is damaged")
                                  : QStringLiteral("belongs to another program"));
        break;
    case State::ReadOnly:
        text = QStringLiteral("The settings file %1 is read-only, so Horavane cannot save its "
                              "settings. It starts with the settings stored there.")
                   .arg(path);
        break;
    case State::Unwritable:
        // The file and the cause, as the system gave it; saves go on trying.
        text = QString::fromStdString(m_settingsFileFailure) +
               QStringLiteral(". Horavane cannot save its settings until it can.");
        break;
    default:
        return WaitEnd::Done;
    }
    m_settingsFileNamed = true;
    m_settingsNotSaved = true;
    const WaitEnd end = m_services.dialogs.errorBox(text);
    if (end == WaitEnd::Done) {
        noteUnsavedSettings();
    }
    return end;
}

void TFormMain::Button3Click() {
    Edit1->setText(QString::fromLatin1(DefaultHost));
    Edit2->setText(QStringLiteral("13"));
    Edit4->setText(QStringLiteral("30"));
    settingChanged(false);
}

void TFormMain::bindSettingsSaves() {
    m_typingPause = new QTimer(this);
    m_typingPause->setSingleShot(true);
    connect(m_typingPause, &QTimer::timeout, this, guarded("saveChange", &TFormMain::saveChange));
    m_saveSpacing = new QTimer(this);
    m_saveSpacing->setSingleShot(true);
    connect(m_saveSpacing, &QTimer::timeout, this, guarded("SetHistory", &TFormMain::SetHistory));
    // Only what the user does: the apply step's own changes are not news.
    for (QLineEdit* field : {Edit1, Edit2, Edit4}) {
        connect(field, &QLineEdit::textEdited, this, [this] { settingChanged(true); });
        connect(field, &QLineEdit::editingFinished, this, [this] {
            if (m_typingPause->isActive()) {
                runGuarded("saveChange", [this] { saveChange(); });
            }
        });
    }
    const auto chosen = [this] {
        runGuarded("settingChanged", [this] { settingChanged(false); });
    };
    connect(ComboBox1, &QComboBox::activated, this, chosen);
    connect(CheckBox1, &QCheckBox::clicked, this, chosen);
    // The mode is stored by its handler, together with the logon entry.
}

void TFormMain::settingChanged(bool typed) {
    if (m_shuttingDown || !m_settingsShown) {
        return;
    }
    if (typed) {
        // Saved when the typing pauses, or when the field is left.
        m_typingPause->start(TypingPauseMs);
        return;
    }
    saveChange();
}

void TFormMain::saveChange() {
    m_typingPause->stop();
    if (m_shuttingDown || !m_settingsShown || m_saveSpacing->isActive()) {
        return; // a save already comes, and takes the window as it is then
    }
    if (m_lastSettingsWrite) {
        // At most one write a second: a change soon after a write waits for
        // the second to pass.
        const auto due = *m_lastSettingsWrite + std::chrono::milliseconds(SaveSpacingMs);
        const auto now = m_services.monotonic.now();
        if (now < due) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now);
            m_saveSpacing->start(static_cast<int>(wait.count()));
            return;
        }
    }
    SetHistory();
}

void TFormMain::saveBeforeDisplayLoss() {
    // Qt ends the program as soon as this returns: nothing may wait or need
    // the display. What the window holds goes to the file unless it is
    // there already, and a failure is one line of the log.
    if (!m_settingsShown) {
        return;
    }
    const SettingsValues values = windowValues();
    if (m_settingsOnDisk == values) {
        return;
    }
    if (const std::optional<std::string> failure = storeValues(values)) {
        // Written as the log writes it: this runs inside Qt's message
        // handler, which takes no message of its own.
        WriteStandardErrorLine(QStringLiteral("settings"),
                               QStringLiteral("Not saved: ") + QString::fromStdString(*failure));
    }
}

} // namespace horavane
