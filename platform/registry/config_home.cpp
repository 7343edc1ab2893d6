/*
 * Finds the user's configuration folder without ever falling back on the current folder: an
 * absolute XDG_CONFIG_HOME, else .config under an absolute HOME, else .config under the password
 * database's home.
 */
#include "platform/registry/config_home.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace horavane {

namespace {

std::string passwordDatabaseHome() {
    // sysconf gives -1 when the system sets no limit, and 16384 bytes are used then.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // A failed lookup, a missing entry or a home that is not absolute yields empty.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return {};
    }
    return found->pw_dir;
}

} // namespace

std::string UserConfigHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        return xdg;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return std::string(home) + "/.config";
    }
    const std::string home = passwordDatabaseHome();
    // Without any home folder, a fixed place no other user can take over.
    return (home.empty() ? "/nonexistent" : home) + "/.config";
}

} // namespace horavane
