#pragma once

#include "support/daytime_server.h"
#include "support/sandbox.h"

#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace horavane {

// A network of IPv6 alone for this test process, inside the sandbox: a veth
// pair, this end (v0) in a namespace of the process's own, the peer (v1) in
// one of its own beside it, each end with a global IPv6 address and no IPv4
// address. A server on the peer's address is reached across the pair, as a
// server on another machine would be. Only in the test sandbox; every step
// bounded.
class IPv6OnlyNetwork {
public:
    static constexpr const char* LocalAddress = "2001:db8:29::1";
    static constexpr const char* PeerAddress = "2001:db8:29::2";

    ~IPv6OnlyNetwork() {
        m_server.reset();
        if (m_peerNamespace >= 0) {
            ::close(m_peerNamespace);
        }
    }

    // Makes the network, and a daytime server on the peer's address. False
    // where that cannot be arranged.
    bool up(LoopbackDaytimeServer::Mode mode = LoopbackDaytimeServer::Mode::Reply) {
        if (!InTestSandbox() || !IntoOwnNetworkNamespace() ||
            std::system("ip link add v0 type veth peer name v1 && "
                        "ip addr add 2001:db8:29::1/64 dev v0 nodad && ip link set v0 up") != 0) {
            return false;
        }
        // The peer's namespace lives on a thread of its own: a thread's
        // namespace is its own, and what it runs (the commands, the server's
        // listening socket) is made inside it. The socket keeps the
        // namespace, and with it the peer, after the thread has ended.
        std::promise<pid_t> entered;
        std::promise<bool> moved;
        std::promise<std::unique_ptr<LoopbackDaytimeServer>> served;
        auto enteredResult = entered.get_future();
        auto servedResult = served.get_future();
        std::thread peer([&, movedResult = moved.get_future()]() mutable {
            if (::unshare(CLONE_NEWNET) != 0) {
                entered.set_value(-1);
                served.set_value(nullptr);
                return;
            }
            m_peerNamespace = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
            entered.set_value(static_cast<pid_t>(::syscall(SYS_gettid)));
            std::unique_ptr<LoopbackDaytimeServer> server;
            if (movedResult.get() &&
                std::system("ip link set lo up && ip addr add 2001:db8:29::2/64 dev v1 nodad && "
                            "ip link set v1 up") == 0) {
                try {
                    server = std::make_unique<LoopbackDaytimeServer>(
                        mode, LoopbackDaytimeServer::NistReply(), 0, PeerAddress);
                } catch (const std::runtime_error&) {
                    // Left empty: the network is not up.
                }
            }
            served.set_value(std::move(server));
        });
        const pid_t thread = enteredResult.get();
        const bool peerMoved =
            thread > 0 &&
            std::system(("ip link set v1 netns " + std::to_string(thread)).c_str()) == 0;
        moved.set_value(peerMoved);
        m_server = servedResult.get();
        peer.join();
        return m_server != nullptr;
    }

    LoopbackDaytimeServer& server() { return *m_server; }

private:
    int m_peerNamespace = -1;
    std::unique_ptr<LoopbackDaytimeServer> m_server;
};

} // namespace horavane
