// Mode selection and the logon start entry.

#include "main/form_main.h"
#include "main/history.h"
#include "platform/registry/autostart_entry.h"
#include "platform/registry/registry.h"
#include "platform/shell/tray_shell.h"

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
}

void TFormMain::RadioButton2Click() {
    NotifyTray(NIM_DELETE);
    TakeOutOfRegistry();
}

std::string TFormMain::LogonCommandLine() const {
    // Appended piece by piece: GCC 12 at -O3 warns falsely on "x" + string.
    std::string commandLine(1, '"');
    commandLine.append(m_services.programPath.toStdString()).append("\" -HITHERE");
    return commandLine;
}

void TFormMain::PutInRegistry() {
    TRegistry registry(m_services.hive);
    if (!registry.OpenKey(RunKey, true)) {
        return;
    }
    registry.WriteString(EntryName, LogonCommandLine());
    registry.CloseKey();
}

void TFormMain::TakeOutOfRegistry() {
    TRegistry registry(m_services.hive);
    if (!registry.OpenKey(RunKey, true)) {
        return;
    }
    (void)registry.DeleteValue(EntryName);
    registry.CloseKey();
}

} // namespace horavane
