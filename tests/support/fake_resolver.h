#pragma once

#include "platform/net/host_resolver.h"

#include <QTimer>
#include <arpa/inet.h>
#include <initializer_list>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <vector>

namespace horavane {

// Answers lookups from a table, through the event loop, after a delay the
// test chooses. Never asks the machine's resolver.
class FakeResolver : public HostResolver {
public:
    // Names not in the table do not resolve. A name has its addresses in the
    // order given, IPv4 or IPv6 text.
    void add(const std::string& name, const char* address) { add(name, {address}); }
    void add(const std::string& name, std::initializer_list<const char*> addresses) {
        auto& list = m_table[name];
        list.clear();
        for (const char* text : addresses) {
            list.push_back(parse(text));
        }
    }
    void setDelayMs(int ms) { m_delayMs = ms; }

    int lookup(const std::string& name, Callback callback) override {
        asked.push_back(name);
        const int id = ++m_nextId;
        auto timer = std::make_shared<QTimer>();
        timer->setSingleShot(true);
        const auto it = m_table.find(name);
        const bool ok = it != m_table.end();
        const std::vector<HostAddress> addresses = ok ? it->second : std::vector<HostAddress>{};
        QObject::connect(timer.get(), &QTimer::timeout, [this, id, ok, addresses, callback] {
            m_pending.erase(id);
            callback(ok, addresses);
        });
        m_pending[id] = timer;
        timer->start(m_delayMs);
        return id;
    }

    void abort(int id) override {
        m_pending.erase(id);
        ++aborted;
    }

    std::vector<std::string> asked;
    int aborted = 0;

private:
    static HostAddress parse(const char* text) {
        if (const auto v6 = HostAddress::FromIPv6Literal(text)) {
            return *v6;
        }
        return HostAddress::FromIPv4(inet_addr(text));
    }

    std::map<std::string, std::vector<HostAddress>> m_table;
    std::map<int, std::shared_ptr<QTimer>> m_pending;
    int m_delayMs = 10;
    int m_nextId = 0;
};

} // namespace horavane
