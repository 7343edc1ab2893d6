#include "net/server_turns.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <limits>

namespace horavane {

ServerTurns::ServerTurns(MonotonicClock& clock, std::chrono::milliseconds interval)
    : m_clock(clock), m_interval(interval) {}

std::string ServerTurns::NameKey(const std::string& host) {
    std::string key = host;
    if (key.size() >= 2 && key.front() == '[' && key.back() == ']') {
        key = key.substr(1, key.size() - 2);
    }
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

ServerTurns::Moment ServerTurns::turnAfter(const std::map<std::string, Moment>& ended,
                                           const std::string& key) const {
    const auto it = ended.find(key);
    return it == ended.end() ? Moment{} : it->second + m_interval;
}

ServerTurns::Moment ServerTurns::NameTurn(const std::string& host) const {
    return turnAfter(m_names, NameKey(host));
}

ServerTurns::Moment ServerTurns::AddressTurn(const HostAddress& address) const {
    return turnAfter(m_addresses, address.text());
}

WaitEnd ServerTurns::WaitForName(const std::string& host) {
    return waitUntil(NameTurn(host));
}

WaitEnd ServerTurns::WaitForAddress(const HostAddress& address) {
    return waitUntil(AddressTurn(address));
}

void ServerTurns::Ended(const std::vector<std::string>& hosts,
                        const std::vector<HostAddress>& tried) {
    const Moment now = m_clock.now();
    for (const std::string& host : hosts) {
        m_names[NameKey(host)] = now;
    }
    for (const HostAddress& address : tried) {
        m_addresses[address.text()] = now;
    }
}

WaitEnd ServerTurns::waitUntil(Moment moment) {
    if (m_clock.now() >= moment) {
        return WaitEnd::Done;
    }
    if (m_wait) {
        return m_wait(moment);
    }
    // One wait of the time left, blocking in the event loop; a loop ended
    // from outside ends it early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - m_clock.now()).count();
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setSingleShot(true);
    bool ticked = false;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&loop, &ticked] {
        ticked = true;
        loop.quit();
    });
    tick.start(static_cast<int>(std::clamp<long long>(left, 1, std::numeric_limits<int>::max())));
    loop.exec();
    return ticked ? WaitEnd::Done : WaitEnd::Abandoned;
}

} // namespace horavane
