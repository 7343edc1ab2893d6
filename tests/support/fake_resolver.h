#pragma once

#include "platform/net/host_resolver.h"

#include <QTimer>
#include <arpa/inet.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace horavane {

// Answers lookups from a table, through the event loop, after a delay the
// test chooses. Never asks the machine's resolver.
class FakeResolver : public HostResolver {
public:
    // Names not in the table do not resolve.
    void add(const std::string& name, const char* address) { m_table[name] = address; }
    void setDelayMs(int ms) { m_delayMs = ms; }

    int lookup(const std::string& name, Callback callback) override {
        asked.push_back(name);
        const int id = ++m_nextId;
        auto timer = std::make_shared<QTimer>();
        timer->setSingleShot(true);
        const auto it = m_table.find(name);
        const bool ok = it != m_table.end();
        const std::uint32_t address = ok ? inet_addr(it->second.c_str()) : 0;
        QObject::connect(timer.get(), &QTimer::timeout, [this, id, ok, address, callback] {
            m_pending.erase(id);
            callback(ok, address);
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
    std::map<std::string, std::string> m_table;
    std::map<int, std::shared_ptr<QTimer>> m_pending;
    int m_delayMs = 10;
    int m_nextId = 0;
};

} // namespace horavane
