#include "platform/shell/autostart_entry.h"

#include "platform/registry/config_home.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace horavane {

namespace {

// Characters that make the Desktop Entry rules quote an argument.
bool reserved(char c) {
    static constexpr std::string_view chars = " \t\n\"'\\><~|&;$*?#()`";
    return chars.find(c) != std::string_view::npos;
}

bool carriable(const std::string& argument) {
    return ExecLineRefusal(argument).empty();
}

// A value name becomes a file name: nothing that could reach another folder
// or hide the file.
bool plainFileName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name.front() == '.') {
        return false;
    }
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string entryPath(const std::string& folder, const std::string& valueName) {
    return AutostartEntryPath(folder, valueName);
}

constexpr const char* AutostartComment = "Set the computer's clock from an Internet time server";
constexpr const char* AutostartIcon = "horavane";
constexpr const char* GnomeSwitchKey = "X-GNOME-Autostart-enabled";
constexpr const char* MateSwitchKey = "X-MATE-Autostart-enabled";

// An entry the program writes is a few hundred bytes; a file far larger is
// not one to merge into.
constexpr std::size_t MaxEntrySize = 64 * 1024;

// The file's bytes; nothing when it does not exist, cannot be read or is too
// large to be an entry. Only a plain file is read: a FIFO or a device put in
// the entry's place would block the window or never end.
std::optional<std::string> readBounded(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > MaxEntrySize) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (!ok) {
        return std::nullopt;
    }
    return bytes;
}

// The lines of a file; a last line without its line break counts as one.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool blank(const std::string& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

bool isGroupHeader(const std::string& line) {
    return !line.empty() && line.front() == '[';
}

// The key of a "Key=Value" line (blanks before the '=' do not count); empty
// for comments, blank lines and lines without '='.
std::string keyOf(const std::string& line) {
    if (line.empty() || line.front() == '#') {
        return {};
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
        return {};
    }
    const std::size_t last = line.find_last_not_of(" \t", equals == 0 ? 0 : equals - 1);
    return equals == 0 || last == std::string::npos ? std::string() : line.substr(0, last + 1);
}

// The line of the "[Desktop Entry]" header, which must be the file's first
// group; lines.size() when there is none.
std::size_t desktopEntryGroup(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isGroupHeader(lines[i])) {
            return lines[i] == "[Desktop Entry]" ? i : lines.size();
        }
        if (!blank(lines[i]) && lines[i].front() != '#') {
            return lines.size(); // a key outside any group: not an entry
        }
    }
    return lines.size();
}

} // namespace

std::string ExecLineRefusal(const std::string& argument) {
    for (const char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            return "a line feed";
        }
        if (c == '\t') {
            return "a tab";
        }
        if (byte < 0x20 || byte == 0x7f) {
            return "a control character";
        }
    }
    const QByteArray bytes(argument.data(), static_cast<qsizetype>(argument.size()));
    return QString::fromUtf8(bytes).toUtf8() == bytes ? std::string()
                                                      : std::string("text that is not UTF-8");
}

std::string AutostartEntryPath(const std::string& folder, const std::string& valueName) {
    return folder + "/" + valueName + ".desktop";
}

std::string DefaultAutostartFolder() {
    return UserConfigHome() + "/autostart";
}

std::vector<std::string> RunCommandLineArguments(const std::string& commandLine) {
    std::vector<std::string> arguments;
    std::size_t rest = 0;
    if (!commandLine.empty() && commandLine.front() == '"') {
        const std::size_t close = commandLine.rfind('"');
        if (close > 0) {
            arguments.push_back(commandLine.substr(1, close - 1));
            rest = close + 1;
        }
    }
    std::string word;
    for (std::size_t i = rest; i < commandLine.size(); ++i) {
        if (commandLine[i] == ' ') {
            if (!word.empty()) {
                arguments.push_back(word);
                word.clear();
            }
        } else {
            word += commandLine[i];
        }
    }
    if (!word.empty()) {
        arguments.push_back(word);
    }
    return arguments;
}

std::optional<std::string> DesktopExecValue(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return std::nullopt;
    }
    std::string exec;
    for (const std::string& argument : arguments) {
        if (!carriable(argument)) {
            return std::nullopt;
        }
        // Field codes first: a literal percent sign is "%%".
        std::string coded;
        for (const char c : argument) {
            coded += c;
            if (c == '%') {
                coded += '%';
            }
        }
        const bool quote = coded.empty() || std::any_of(coded.begin(), coded.end(),
                                                        [](char c) { return reserved(c); });
        if (!exec.empty()) {
            exec += ' ';
        }
        if (!quote) {
            exec += coded;
            continue;
        }
        exec += '"';
        for (const char c : coded) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') {
                exec += '\\';
            }
            exec += c;
        }
        exec += '"';
    }
    // The file's own string escapes: a backslash is written twice.
    std::string value;
    for (const char c : exec) {
        value += c;
        if (c == '\\') {
            value += '\\';
        }
    }
    return value;
}

std::optional<std::string> AutostartEntryText(const std::string& valueName,
                                              const std::string& commandLine,
                                              const std::optional<std::string>& existing,
                                              AutostartSwitch autostartSwitch) {
    if (!plainFileName(valueName)) {
        return std::nullopt;
    }
    const auto exec = DesktopExecValue(RunCommandLineArguments(commandLine));
    if (!exec) {
        return std::nullopt;
    }
    // The keys the program owns, in the order a new file lists them. The
    // Comment and the Icon are those of the program's menu entry; desktops
    // show them in their startup settings. KDE and LXQt start an entry that
    // asks for it after the panel, so the icon finds its notification area.
    const std::vector<std::pair<std::string, std::string>> owned = {
        {"Type", "Application"},
        {"Name", valueName},
        {"Comment", AutostartComment},
        {"Icon", AutostartIcon},
        {"Exec", *exec},
        {"Terminal", "false"},
        {GnomeSwitchKey, "true"},
        {"X-KDE-autostart-after", "panel"},
        {"X-LXQt-Need-Tray", "true"},
    };
    const bool on = autostartSwitch == AutostartSwitch::On;

    std::vector<std::string> lines = linesOf(existing.value_or(std::string()));
    std::size_t group = desktopEntryGroup(lines);
    if (group == lines.size()) {
        // Nothing there, or nothing a desktop would read as an entry.
        lines = {"[Desktop Entry]"};
        group = 0;
    }
    std::size_t end = group + 1;
    while (end < lines.size() && !isGroupHeader(lines[end])) {
        ++end;
    }

    // A key given twice counts as the desktops read it: the last line of it
    // (a switch turned off below one that is on is off). That line stays;
    // the earlier ones go, but for the desktop's own switch while it is
    // kept as the desktop left it.
    std::map<std::string, std::size_t> lastOf;
    for (std::size_t i = group + 1; i < end; ++i) {
        lastOf[keyOf(lines[i])] = i;
    }
    std::vector<std::string> kept(lines.begin(), lines.begin() + static_cast<long>(group) + 1);
    std::vector<bool> seen(owned.size(), false);
    bool mateSeen = false;
    for (std::size_t i = group + 1; i < end; ++i) {
        const std::string& line = lines[i];
        const std::string key = keyOf(line);
        const auto mine = std::find_if(owned.begin(), owned.end(),
                                       [&key](const auto& kv) { return kv.first == key; });
        if (mine != owned.end()) {
            const auto at = static_cast<std::size_t>(mine - owned.begin());
            if (lastOf[key] != i) {
                if (key == GnomeSwitchKey && !on) {
                    kept.push_back(line); // the desktop's lines stay as it wrote them
                }
                continue;
            }
            seen[at] = true;
            const bool userSwitch = key == GnomeSwitchKey && !on;
            kept.push_back(userSwitch ? line : mine->first + "=" + mine->second);
        } else if (key == "Hidden" && on) {
            continue; // Hidden=true would keep the entry from starting
        } else if (key == MateSwitchKey && on) {
            if (!mateSeen) {
                kept.push_back(key + "=true");
            }
            mateSeen = true;
        } else {
            kept.push_back(line);
        }
    }
    // Keys missing from the group follow its last line that is not blank.
    std::size_t insertAt = kept.size();
    while (insertAt > group + 1 && blank(kept[insertAt - 1])) {
        --insertAt;
    }
    std::vector<std::string> missing;
    for (std::size_t k = 0; k < owned.size(); ++k) {
        if (!seen[k]) {
            missing.push_back(owned[k].first + "=" + owned[k].second);
        }
    }
    kept.insert(kept.begin() + static_cast<long>(insertAt), missing.begin(), missing.end());
    kept.insert(kept.end(), lines.begin() + static_cast<long>(end), lines.end());

    std::string text;
    for (const std::string& line : kept) {
        text.append(line).append("\n");
    }
    return text;
}

bool AutostartSwitchedOff(const std::string& entryText) {
    const std::vector<std::string> lines = linesOf(entryText);
    const std::size_t group = desktopEntryGroup(lines);
    // The last line of a key counts, as the desktops read the entry.
    std::map<std::string, std::string> values;
    for (std::size_t i = group + 1; i < lines.size() && !isGroupHeader(lines[i]); ++i) {
        std::string value = lines[i].substr(lines[i].find('=') + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t\r") + 1);
        values[keyOf(lines[i])] = value;
    }
    const auto is = [&values](const char* key, const char* value) {
        const auto found = values.find(key);
        return found != values.end() && found->second == value;
    };
    return is("Hidden", "true") || is(GnomeSwitchKey, "false") || is(MateSwitchKey, "false");
}

bool AutostartEntrySwitchedOff(const std::string& folder, const std::string& valueName) {
    if (folder.empty() || !plainFileName(valueName)) {
        return false;
    }
    const std::optional<std::string> text = readBounded(entryPath(folder, valueName));
    return text && AutostartSwitchedOff(*text);
}

bool WriteAutostartEntry(const std::string& folder, const std::string& valueName,
                         const std::string& commandLine, AutostartSwitch autostartSwitch,
                         std::string* why) {
    const auto refused = [why](std::string reason) {
        if (why != nullptr) {
            *why = std::move(reason);
        }
        return false;
    };
    const std::optional<std::string> existing =
        plainFileName(valueName) ? readBounded(entryPath(folder, valueName)) : std::nullopt;
    const auto text = AutostartEntryText(valueName, commandLine, existing, autostartSwitch);
    if (!text) {
        for (const std::string& argument : RunCommandLineArguments(commandLine)) {
            if (const std::string what = ExecLineRefusal(argument); !what.empty()) {
                return refused("its command line holds " + what +
                               ", which a Desktop Entry's Exec line cannot carry");
            }
        }
        return refused("no Desktop Entry can carry its name or command line");
    }
    if (existing && *existing == *text) {
        return true; // up to date: the file and its time stamp stay as they are
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string temporary = folder + "/." + valueName + ".desktop.XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return refused(std::strerror(errno));
    }
    int err = ::fchmod(fd, 0644) == 0 ? 0 : errno;
    std::size_t written = 0;
    while (err == 0 && written < text->size()) {
        const ssize_t n = ::write(fd, text->data() + written, text->size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        err = n > 0 ? 0 : (n < 0 ? errno : EIO);
        written += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    if (err == 0 && ::fsync(fd) != 0) {
        err = errno;
    }
    if (::close(fd) != 0 && err == 0) {
        err = errno;
    }
    if (err == 0 && std::rename(temporary.c_str(), entryPath(folder, valueName).c_str()) != 0) {
        err = errno;
    }
    if (err != 0) {
        ::unlink(temporary.c_str());
        return refused(std::strerror(err));
    }
    return true;
}

bool RemoveAutostartEntry(const std::string& folder, const std::string& valueName) {
    if (!plainFileName(valueName)) {
        return true; // never written, so nothing to remove
    }
    const std::string path = entryPath(folder, valueName);
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

} // namespace horavane
