#pragma once

#include "platform/errors.h"
#include "platform/registry/registry_hive.h"

#include <string>

namespace horavane {

// Every read the program makes of a settings file at start-up: its state,
// the nine values, the history and the logon key, in one read session. A
// value that exists but cannot be read is reported, not fatal. Shared by
// the settings-file fuzzer and the integrity tests.
inline void ReadAsTheProgramDoes(const std::string& path) {
    RegistryHive hive(path);
    (void)hive.State();
    RegistryHive::Session session(hive, RegistryHive::Session::Mode::Read);
    for (const char* name :
         {"Host", "Port", "TimeOut", "TimeZone", "DST", "Daily", "LastSet", "Width", "Height"}) {
        try {
            (void)session.ReadValue("HORAVANE.INI\\All", name);
        } catch (const Exception&) {
        }
    }
    (void)session.ReadSettings();
    (void)session.KeyExists("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
}

} // namespace horavane
