#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QObject;

namespace horavane {

// Asynchronous name lookup. The socket layer asks for one IPv4 address of a
// host name and waits for the answer in the event loop, so the resolver must
// never call back from inside lookup().
class HostResolver {
public:
    // ok false: the name did not resolve to any IPv4 address.
    // address: the first IPv4 address of the result, network byte order.
    using Callback = std::function<void(bool ok, std::uint32_t address)>;

    virtual ~HostResolver() = default;
    // Starts a lookup; returns an id for abort().
    virtual int lookup(const std::string& name, Callback callback) = 0;
    // Drops a pending lookup: its callback will not run.
    virtual void abort(int id) = 0;
};

// The program's resolver: the system's resolver (getaddrinfo) on a thread of
// its own per lookup, answering through the event loop. Unlike QHostInfo's
// thread pool, a lookup still running does not hold the program's exit.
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
