#pragma once

#include <optional>
#include <string>
#include <vector>

namespace horavane {

// The desktop's logon start list: one Desktop Entry file per program in the
// user's autostart folder ($XDG_CONFIG_HOME/autostart), which the hive keeps
// in step with the registry's Run key.

// The Run key the autostart folder mirrors, as the hive names keys.
inline constexpr const char* RunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// $XDG_CONFIG_HOME/autostart, ~/.config/autostart when unset.
std::string DefaultAutostartFolder();

// The arguments of a Run value's command line: a first argument in double
// quotes runs to the last double quote (a path may hold quotes and
// blanks); the rest is split at blanks.
std::vector<std::string> RunCommandLineArguments(const std::string& commandLine);

// What keeps an argument out of a Desktop Entry's Exec line, in words ("a
// line feed", "a tab", "a control character", "text that is not UTF-8");
// empty when nothing does.
std::string ExecLineRefusal(const std::string& argument);

// The Exec value of a Desktop Entry that runs exactly these arguments, as
// the file holds it (quoted, field codes and string escapes applied); nothing
// for arguments no Exec line can carry (control characters such as a line
// break, text that is not UTF-8) or no arguments at all.
std::optional<std::string> DesktopExecValue(const std::vector<std::string>& arguments);

// What a write does with the switch the desktop's startup settings keep in
// the entry when the user turns it off there (Hidden=true,
// X-GNOME-Autostart-enabled=false, X-MATE-Autostart-enabled=false).
enum class AutostartSwitch {
    Keep, // as the user or the desktop left it
    On,   // on: the user has just chosen, in the program, to start at logon
};

// The whole file for a Run value; nothing when it cannot be written safely
// (see DesktopExecValue, and value names that are no plain file name).
// `existing` is the file as it stands, if there is one: the keys the program
// owns are brought up to date in it and everything else stays as it stands,
// the switch as `autostartSwitch` says. An existing file that is no Desktop
// Entry is replaced.
std::optional<std::string>
AutostartEntryText(const std::string& valueName, const std::string& commandLine,
                   const std::optional<std::string>& existing = {},
                   AutostartSwitch autostartSwitch = AutostartSwitch::Keep);

// Whether the desktop's startup settings switched the entry off: its
// Desktop Entry group holds Hidden=true, X-GNOME-Autostart-enabled=false or
// X-MATE-Autostart-enabled=false.
bool AutostartSwitchedOff(const std::string& entryText);
// The same for <folder>/<valueName>.desktop; false when there is no such
// file or it cannot be read.
bool AutostartEntrySwitchedOff(const std::string& folder, const std::string& valueName);
// <folder>/<valueName>.desktop.
std::string AutostartEntryPath(const std::string& folder, const std::string& valueName);

// Brings <folder>/<valueName>.desktop up to date (AutostartEntryText) and
// writes it atomically (a temporary file renamed into place), only when its
// bytes would change; false when refused or the file cannot be written,
// with the reason in `why` when one is given.
bool WriteAutostartEntry(const std::string& folder, const std::string& valueName,
                         const std::string& commandLine,
                         AutostartSwitch autostartSwitch = AutostartSwitch::Keep,
                         std::string* why = nullptr);
// Removes it; false only when it exists and cannot be removed.
bool RemoveAutostartEntry(const std::string& folder, const std::string& valueName);

} // namespace horavane
