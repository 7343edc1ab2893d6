/*
 * Turns a Run-key command line into a Desktop Entry file in an autostart folder, and removes it
 * again. AutostartEntryText checks the value name, splits the command line with
 * RunCommandLineArguments and encodes the arguments with DesktopExecValue. WriteAutostartEntry
 * writes that text to a hidden temporary file in the same folder and renames it over the entry, so
 * the entry holds either its old content or the whole new one. A value name that breaks the
 * file-name rules gets no entry.
 */
#include "platform/registry/autostart_entry.h"

#include "platform/registry/config_home.h"

#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace horavane {

namespace {

// Characters that make the Desktop Entry rules quote an argument.
bool reserved(char c) {
    static constexpr std::string_view chars = " \t\n\"'\\><~|&;$*?#()`";
    return chars.find(c) != std::string_view::npos;
}

// An argument is carried only if it has no control byte and its bytes come back unchanged from a
// round trip through QString, which turns away text that is not valid UTF-8.
bool carriable(const std::string& argument) {
    for (const char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return false;
        }
    }
    const QByteArray bytes(argument.data(), static_cast<qsizetype>(argument.size()));
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// A value name becomes a file name: nothing that could reach another folder
// or hide the file.
bool plainFileName(const std::string& name) {
    // The name has at most 200 characters and no leading dot, and the allowed characters include
    // no slash, so it stays a single file in the folder.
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
    return folder + "/" + valueName + ".desktop";
}

} // namespace

std::string DefaultAutostartFolder() {
    return UserConfigHome() + "/autostart";
}

// The first argument is whatever lies between a leading quote and the last quote of the line. The
// rest is split on spaces, runs of spaces give no empty words, and quotes there are kept. Example:
// "/opt/a b/app" -min gives /opt/a b/app and -min. A lone leading quote (rfind finds 0) leaves the
// whole line to the space split.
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
        // An empty argument is quoted so that it still counts as one. Example: 100% becomes 100%%
        // and stays unquoted.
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
            // These four characters take a backslash inside quotes, before the file's own escaping
            // below. So an argument a b\c ends up in the file as "a b\\\\c".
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
                                              const std::string& commandLine) {
    if (!plainFileName(valueName)) {
        return std::nullopt;
    }
    const auto exec = DesktopExecValue(RunCommandLineArguments(commandLine));
    if (!exec) {
        return std::nullopt;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           valueName + "\nExec=" + *exec +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool WriteAutostartEntry(const std::string& folder, const std::string& valueName,
                         const std::string& commandLine) {
    const auto text = AutostartEntryText(valueName, commandLine);
    if (!text) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The temporary file sits in the target folder, so the rename stays on one file system.
    // valueName has already passed plainFileName inside AutostartEntryText.
    std::string temporary = folder + "/." + valueName + ".desktop.XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    bool ok = ::fchmod(fd, 0644) == 0;
    std::size_t written = 0;
    // A write interrupted by a signal is retried. A short write continues where it stopped, and a
    // write of nothing counts as a failure, so the loop cannot spin.
    while (ok && written < text->size()) {
        const ssize_t n = ::write(fd, text->data() + written, text->size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        written += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // The content reaches the disk before the rename makes it the entry. close runs even after an
    // earlier failure, and its own failure counts too.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), entryPath(folder, valueName).c_str()) == 0;
    // After any failure the temporary file goes, and the entry keeps its earlier state.
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}

bool RemoveAutostartEntry(const std::string& folder, const std::string& valueName) {
    if (!plainFileName(valueName)) {
        return true; // never written, so nothing to remove
    }
    const std::string path = entryPath(folder, valueName);
    // An entry that is already gone counts as removed.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

} // namespace horavane
