#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

// The program's resolver: QHostInfo, which asks the system's resolver on a
// worker thread and answers through the event loop.
class QtHostResolver : public HostResolver {
public:
    int lookup(const std::string& name, Callback callback) override;
    void abort(int id) override;
};
