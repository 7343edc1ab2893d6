// Mode selection and the logon start entry.

#include "main/form_main.h"
#include "main/history.h"
#include "platform/errors.h"
#include "platform/int_text.h"
#include "platform/registry/registry_hive.h"
#include "platform/shell/autostart_entry.h"
#include "platform/shell/tray_shell.h"
#include "platform/ui/controls.h"
#include "platform/utf8.h"

#include <QRadioButton>
#include <QSignalBlocker>

namespace horavane {

namespace {

constexpr const char* RunKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* EntryName = "Horavane";

} // namespace

void TFormMain::RadioButton1Click() {
    NotifyTray(NIM_ADD);
    NotifyTray(NIM_MODIFY);
    if (autoSetActive == 0) {
        NotifyTray(NIM_MODIFY);
    }
    PutInRegistry();
    sayWhetherLogonStartIsOff();
}

void TFormMain::RadioButton2Click() {
    cancelDailySetting();
    NotifyTray(NIM_DELETE);
    TakeOutOfRegistry();
    sayWhetherLogonStartIsOff();
}

// The desktop's startup settings may keep the logon entry from starting
// (the user switched it off there): the daily mode then sets the clock only
// while the program happens to run, and the window says so.
void TFormMain::sayWhetherLogonStartIsOff() {
    const QString off = QString::fromLatin1(LogonStartOffText);
    const bool isOff = RadioButton1->isChecked() &&
                       AutostartEntrySwitchedOff(m_services.hive.autostartFolder(), EntryName);
    const QString said = StatusBar1->SimpleText();
    if (isOff && said.isEmpty()) {
        StatusBar1->setSimpleText(off);
    } else if (!isOff && said == off) {
        StatusBar1->setSimpleText(QString());
    }
}

std::string TFormMain::LogonCommandLine() const {
    // Appended piece by piece: GCC 12 at -O3 warns falsely on "x" + string.
    std::string commandLine(1, '"');
    commandLine.append(m_services.programPath).append("\" -HITHERE");
    return commandLine;
}

void TFormMain::PutInRegistry() {
    // The desktop's logon list is kept in Desktop Entry files, which are
    // UTF-8: a path in another encoding would be written with replacement
    // signs and name a file that does not exist. Nothing is written then.
    if (!IsValidUtf8(m_services.programPath)) {
        throw Exception("Horavane cannot start at logon from " +
                        VisibleText(m_services.programPath) +
                        ": the path is not valid UTF-8, and the desktop's logon list takes only "
                        "UTF-8. Move Horavane to a folder whose name is valid UTF-8 and choose "
                        "\"Once a day\" again.");
    }
    // Nor can an Exec line carry a line break or a tab: the path is named,
    // and why, before anything is written.
    if (const std::string what = ExecLineRefusal(m_services.programPath); !what.empty()) {
        throw Exception("Horavane cannot start at logon from " +
                        VisibleText(m_services.programPath) + ": the path holds " + what +
                        ", which a Desktop Entry's Exec line cannot carry. Move Horavane to a "
                        "folder whose name has none and choose \"Once a day\" again.");
    }
    storeModeWithLogonEntry(true);
}

void TFormMain::TakeOutOfRegistry() {
    storeModeWithLogonEntry(false);
}

// The stored mode and the logon entry change together, in one unit, when the
// mode is chosen: whatever ends the program afterwards (a logout, a crash, a
// display that goes away), the next start finds the mode the user chose and
// a logon entry that agrees with it.
void TFormMain::storeModeWithLogonEntry(bool daily) {
    using Session = RegistryHive::Session;
    using Result = RegistryHive::WriteResult;
    Session unit(m_services.hive, Session::Mode::Write);
    if (!unit.KeyExists(RunKey) && !unit.CreateKey(RunKey)) {
        return; // the Run key cannot be opened: nothing is written or said
    }
    const std::string mode = daily ? "true" : "false";
    const std::string modeKey = std::string(SettingsKey) + "\\" + SettingsSection;
    if (unit.WriteValue(modeKey, "Daily", RegistryHive::REG_SZ, mode + '\0') != Result::Written) {
        const std::string why = unit.failure();
        unit.Rollback();
        if (daily) {
            throw ERegistryException(why);
        }
        return;
    }
    if (daily) {
        // Only the user's own choice in the window switches an entry on that
        // the desktop's startup settings switched off; a start that applies
        // the stored mode leaves that choice alone.
        const AutostartSwitch entrySwitch =
            m_modeFromStore ? AutostartSwitch::Keep : AutostartSwitch::On;
        std::string data = LogonCommandLine();
        data.push_back('\0');
        if (unit.WriteValue(RunKey, EntryName, RegistryHive::REG_SZ, data, entrySwitch) !=
                Result::Written ||
            !unit.Commit()) {
            const std::string why = unit.failure();
            unit.Rollback();
            throw ERegistryException(why);
        }
    } else if (unit.DeleteValue(RunKey, EntryName) != Result::Written || !unit.Commit()) {
        // Whether an entry existed is not examined; one that cannot be
        // removed keeps the stored mode with it.
        unit.Rollback();
        return;
    }
    History.Daily = mode;
    if (m_settingsOnDisk) {
        (*m_settingsOnDisk)[DailyValue] = mode;
    }
}

void TFormMain::chooseStoredMode(bool daily) {
    if (daily && isVisible() && !m_firstFrameDone) {
        // The window's first frame shows the choice; its handler makes the
        // tray icon and the logon entry right after that frame.
        const QSignalBlocker quiet(RadioButton1);
        RadioButton1->setChecked(true);
        m_dailyAfterFirstFrame = true;
        return;
    }
    m_modeFromStore = true;
    (daily ? RadioButton1 : RadioButton2)->setChecked(true);
    m_modeFromStore = false;
}

} // namespace horavane
