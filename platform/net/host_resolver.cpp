#include "platform/net/host_resolver.h"

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <arpa/inet.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace horavane {

namespace {

// Every address of the name, of both families, in the order the system's
// resolver sorts them (RFC 6724, adjusted by /etc/gai.conf): the order the
// connect tries them in. Each address once; none that names no server.
std::vector<HostAddress> SystemAddressesOf(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    std::vector<HostAddress> addresses;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0) {
        return addresses;
    }
    for (const addrinfo* i = result; i != nullptr && addresses.size() < HostResolver::MaxAddresses;
         i = i->ai_next) {
        const std::optional<HostAddress> a = HostAddress::FromSockaddr(i->ai_addr);
        if (a && !a->isUnspecified() &&
            std::find(addresses.begin(), addresses.end(), *a) == addresses.end()) {
            addresses.push_back(*a);
        }
    }
    ::freeaddrinfo(result);
    return addresses;
}

} // namespace

// What the lookup threads share with the resolver. A thread that finishes
// after the resolver is gone finds no receiver and ends quietly.
struct QtHostResolver::Shared {
    std::mutex mutex;
    QObject* receiver = nullptr;
    int nextId = 1;
    std::map<int, Callback> pending;
};

QtHostResolver::QtHostResolver() : m_shared(std::make_shared<Shared>()), m_receiver(new QObject) {
    m_shared->receiver = m_receiver.get();
}

QtHostResolver::~QtHostResolver() {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->receiver = nullptr;
    m_shared->pending.clear();
}

int QtHostResolver::lookup(const std::string& name, Callback callback) {
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        id = m_shared->nextId++;
        m_shared->pending[id] = std::move(callback);
    }
    // The system's resolver blocks, so it runs on a thread of its own; the
    // thread is detached, so a lookup still running never holds up the
    // program's exit.
    std::thread([shared = m_shared, id, name] {
        std::vector<HostAddress> addresses = SystemAddressesOf(name);
        const bool ok = !addresses.empty();
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->receiver == nullptr) {
            return;
        }
        // The answer arrives through the event loop, on the UI thread.
        QMetaObject::invokeMethod(
            shared->receiver,
            [shared, id, ok, addresses = std::move(addresses)] {
                Callback callback;
                {
                    std::lock_guard<std::mutex> inner(shared->mutex);
                    const auto it = shared->pending.find(id);
                    if (it == shared->pending.end()) {
                        return; // aborted
                    }
                    callback = std::move(it->second);
                    shared->pending.erase(it);
                }
                callback(ok, addresses);
            },
            Qt::QueuedConnection);
    }).detach();
    return id;
}

void QtHostResolver::abort(int id) {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->pending.erase(id);
}

} // namespace horavane
