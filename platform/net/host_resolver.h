#pragma once

#include "platform/net/host_address.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;

namespace horavane {

// Asynchronous name lookup. The socket layer asks for the addresses of a
// host name, of both families, and waits for the answer in the event loop, so
// the resolver must never call back from inside lookup().
class HostResolver {
public:
    // The most addresses one answer carries; a connect tries them in turn
    // within one time-out, so more would never be reached.
    static constexpr std::size_t MaxAddresses = 16;

    // ok false: the name did not resolve to any address.
    // addresses: the result in the order the system prefers (RFC 6724).
    using Callback = std::function<void(bool ok, std::vector<HostAddress> addresses)>;

    virtual ~HostResolver() = default;
    // Starts a lookup; returns an id for abort().
    virtual int lookup(const std::string& name, Callback callback) = 0;
    // Drops a pending lookup: its callback will not run.
    virtual void abort(int id) = 0;
};

// The program's resolver: the system's resolver (getaddrinfo, both families,
// in its preferred order) on a thread of its own per lookup, answering through
// the event loop. Unlike QHostInfo's thread pool, a lookup still running does
// not hold the program's exit.
class QtHostResolver : public HostResolver {
public:
    QtHostResolver();
    ~QtHostResolver() override;
    QtHostResolver(const QtHostResolver&) = delete;
    QtHostResolver& operator=(const QtHostResolver&) = delete;

    int lookup(const std::string& name, Callback callback) override;
    void abort(int id) override;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QObject> m_receiver;
};

} // namespace horavane
