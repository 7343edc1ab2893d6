// Mode selection and the logon start entry.

#include "main/form_main.h"
#include "main/history.h"
#include "platform/errors.h"
#include "platform/int_text.h"
#include "platform/registry/autostart_entry.h"
#include "platform/registry/registry.h"
#include "platform/shell/tray_shell.h"
#include "platform/utf8.h"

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
