#include "platform/net/kernel_moments.h"

#include <cstddef>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace horavane {

namespace {

std::int64_t nanos(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

ClockPair ReadClockPair() {
    // The monotonic reading between two real-time readings, and their middle
    // as its partner: a preemption between the calls shows as a long gap and
    // costs half of it, not all.
    timespec before{};
    timespec monotonic{};
    timespec after{};
    ::clock_gettime(CLOCK_REALTIME, &before);
    ::clock_gettime(CLOCK_MONOTONIC, &monotonic);
    ::clock_gettime(CLOCK_REALTIME, &after);
    return {nanos(before) + (nanos(after) - nanos(before)) / 2, nanos(monotonic)};
}

void EnableReceiveStamps(int fd) {
    // Without it the arrival is the moment the program noticed the data.
    const int on = 1;
    (void)::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

std::optional<std::chrono::microseconds> HandshakeRoundTrip(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_rtt) + sizeof info.tcpi_rtt) {
        return std::nullopt;
    }
    return std::chrono::microseconds(info.tcpi_rtt);
}

std::optional<std::int64_t> FirstByteStamp(int fd) {
    char byte = 0;
    iovec part{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec)) * 2];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // A peek of one byte: the stamp is that of the segment that holds it,
    // the first of the reply, and the byte stays for the read.
    if (::recvmsg(fd, &message, MSG_PEEK | MSG_DONTWAIT) != 1) {
        return std::nullopt;
    }
    for (cmsghdr* h = CMSG_FIRSTHDR(&message); h != nullptr; h = CMSG_NXTHDR(&message, h)) {
        if (h->cmsg_level == SOL_SOCKET && h->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp{};
            std::memcpy(&stamp, CMSG_DATA(h), sizeof stamp);
            if (stamp.tv_sec == 0 && stamp.tv_nsec == 0) {
                return std::nullopt; // a segment the kernel did not stamp
            }
            return nanos(stamp);
        }
    }
    return std::nullopt;
}

} // namespace horavane
