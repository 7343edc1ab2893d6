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
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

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

} // namespace

void TFormMain::GetHistory() {
    // A load only reads: a first start's file and key are made by
    // createSettingsFile, once the window is on the screen.
    TRegIniFile store(m_services.hive, StoreName, TRegIniFile::Access::Read);
    m_unreadSettings.clear();
    m_settingsError = nullptr;
    // Every value that can be read is read; one that cannot keeps its
    // member (and so its control) as it is, and the first such error is
    // reported once the apply step has done what it can.
    const struct {
        std::string THistory::*member;
        const char* name;
        const char* fallback;
    } values[] = {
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
    for (const auto& v : values) {
        try {
            History.*v.member = store.ReadString(Section, v.name, v.fallback);
        } catch (const Exception&) {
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
    TRegIniFile store(m_services.hive, StoreName);
    History.Host = text(Edit1->text());
    History.Port = text(Edit2->text());
    History.TimeOut = text(Edit4->text());
    History.TimeZone = IntToStr(ComboBox1->currentIndex());
    const QSize size = outerSize();
    History.Width = IntToStr(size.width());
    History.Height = IntToStr(size.height());
    History.DST = CheckBox1->isChecked() ? "true" : "false";
    History.Daily = RadioButton1->isChecked() ? "true" : "false";
    History.LastSet = text(Label4->text());

    using State = RegistryHive::FileState;
    if (store.state() == State::Damaged || store.state() == State::Foreign ||
        store.state() == State::Unreadable) {
        // Never written; the file may have been replaced during the run.
        settingsNotSaved(store.failure() + "; the settings were not saved.");
        return;
    }
    // One unit: another copy saving at the same moment waits for the whole
    // save, and no reader ever sees half of it. A value that fails ends the
    // save; those before it stay written.
    try {
        store.WriteString(Section, "Host", History.Host);
        store.WriteString(Section, "Port", History.Port);
        store.WriteString(Section, "TimeOut", History.TimeOut);
        store.WriteString(Section, "TimeZone", History.TimeZone);
        store.WriteString(Section, "DST", History.DST);
        store.WriteString(Section, "Daily", History.Daily);
        store.WriteString(Section, "LastSet", History.LastSet);
        store.WriteString(Section, "Width", History.Width);
        store.WriteString(Section, "Height", History.Height);
        store.Close();
    } catch (const ERegistryException& e) {
        settingsNotSaved(e.message());
        return;
    }
    qCDebug(lcSettings).noquote() << "The settings were saved to"
                                  << QString::fromStdString(m_services.hive.path());
    // Saved: should the file fail later, that is news again.
    m_settingsFileNamed = false;
    m_settingsNotSaved = false;
}

void TFormMain::settingsNotSaved(const std::string& message) {
    // Every failed save is kept in the log, also those the user is not told
    // of again.
    qCWarning(lcSettings).noquote() << "Not saved:" << QString::fromStdString(message);
    m_settingsNotSaved = true;
    noteUnsavedSettings();
    if (m_settingsFileNamed) {
        return;
    }
    m_settingsFileNamed = true;
    throw ERegistryException(message);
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
    case State::Unreadable:
        // The file and the cause, as the system gave it.
        text = QString::fromStdString(m_settingsFileFailure) +
               QStringLiteral(". Horavane starts with its default settings and will not change "
                              "that file.");
        break;
    case State::ReadOnly: {
        // The folder where it is what cannot be written; and where there is
        // no file, nothing was stored to start with.
        const QString starts = QFile::exists(path)
                                   ? QStringLiteral("It starts with the settings stored there.")
                                   : QStringLiteral("It starts with its default settings.");
        text = SettingsFolderReadOnly(m_services.hive.path())
                   ? QStringLiteral("The settings folder %1 is read-only, so Horavane cannot save "
                                    "its settings in %2. %3")
                         .arg(QString::fromStdString(SettingsFolderOf(m_services.hive.path())),
                              path, starts)
                   : QStringLiteral("The settings file %1 is read-only, so Horavane cannot save "
                                    "its settings. %2")
                         .arg(path, starts);
        break;
    }
    case State::Unwritable:
        // The file and the cause, as the system gave it; saves go on trying.
        // A first start's file was never made: the defaults are in use.
        text = QString::fromStdString(m_settingsFileFailure) +
               QStringLiteral(". Horavane cannot save its settings until it can.") +
               (QFile::exists(path) ? QString()
                                    : QStringLiteral(" It starts with its default settings."));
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
}

} // namespace horavane
