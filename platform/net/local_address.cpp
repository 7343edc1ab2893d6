#include "platform/net/local_address.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace horavane {

std::string FirstNetworkAddress(const std::vector<InterfaceAddress>& interfaces) {
    for (const InterfaceAddress& i : interfaces) {
        // Up is not enough: an unplugged cable or a bridge with no member is
        // up without carrier, and no network.
        if ((i.flags & IFF_UP) == 0 || (i.flags & IFF_RUNNING) == 0 ||
            (i.flags & IFF_LOOPBACK) != 0 || !i.address.isNetworkAddress()) {
            continue;
        }
        std::string text = i.address.text();
        if (!text.empty()) {
            return text;
        }
    }
    return "127.0.0.1";
}

std::string FirstLocalAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return {};
    }
    std::vector<InterfaceAddress> interfaces;
    for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (const auto a = HostAddress::FromSockaddr(i->ifa_addr)) {
            interfaces.push_back({i->ifa_flags, *a});
        }
    }
    freeifaddrs(list);
    return FirstNetworkAddress(interfaces);
}

} // namespace horavane
