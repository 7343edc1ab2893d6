#pragma once

#include <cstdlib>
#include <fstream>
#include <sched.h>
#include <string>

namespace horavane {

// True inside the test sandbox: a user namespace that maps root onto an
// unprivileged user, with a network namespace of its own. Tests that change
// interfaces or try to set the clock run only there.
inline bool InTestSandbox() {
    std::ifstream map("/proc/self/uid_map");
    std::string inside, outside, count;
    if (!(map >> inside >> outside >> count)) {
        return false;
    }
    // The initial namespace maps every id onto itself.
    const bool userNamespace = !(inside == "0" && outside == "0" && count == "4294967295");
    std::ifstream dev("/proc/net/dev");
    std::string line;
    int interfaces = 0;
    bool onlyLoopback = true;
    while (std::getline(dev, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        ++interfaces;
        const std::string name =
            line.substr(line.find_first_not_of(' '), colon - line.find_first_not_of(' '));
        if (name != "lo") {
            onlyLoopback = false;
        }
    }
    return userNamespace && interfaces >= 1 && onlyLoopback;
}

// Moves this test process into a network namespace of its own with loopback
// up, so interfaces it adds are seen by no other test running beside it.
inline bool IntoOwnNetworkNamespace() {
    return ::unshare(CLONE_NEWNET) == 0 && std::system("ip link set lo up") == 0;
}

} // namespace horavane
