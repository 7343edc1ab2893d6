#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

namespace horavane {

// The moments of a connection as the kernel saw them, not as the event loop
// got to them: whatever runs between the two (a box, a nested wait, a busy
// machine, a stopped process) must not move a moment the estimate of the
// server's time is built on.

using KernelMoment = std::chrono::steady_clock::time_point; // CLOCK_MONOTONIC

// One reading of the real-time clock and the monotonic clock together, in
// nanoseconds. Their difference moves only when the real clock is set (or
// slewed, by far less than a millisecond over one query).
struct ClockPair {
    std::int64_t real = 0;
    std::int64_t monotonic = 0;
    std::int64_t difference() const { return real - monotonic; }
};

// The most the difference may move between the query's start and the read
// before the real clock counts as stepped in between.
inline constexpr std::chrono::nanoseconds SteppedBeyond = std::chrono::milliseconds(1);

// When the connection was made: the monotonic reading taken just before
// connect() plus the handshake's round trip the kernel measured, and never
// later than the moment the program noticed the connection. Without a
// round trip (no clean sample, say after a lost SYN) the reading before
// connect() stands: the server cannot have stamped before it. Rounded down
// to the microsecond, so the rounding only widens what a reply proves.
inline KernelMoment ConnectionMoment(KernelMoment beforeConnect,
                                     std::optional<std::chrono::microseconds> handshake,
                                     KernelMoment noticed) {
    const KernelMoment kernel = beforeConnect + handshake.value_or(std::chrono::microseconds(0));
    return std::chrono::floor<std::chrono::microseconds>(std::min(kernel, noticed));
}

// When the reply's first segment arrived: the kernel's receive stamp (on the
// real-time clock) carried into the monotonic timeline by the pair read at
// the read. Where the real clock was stepped between the query's start and
// the read, the stamp cannot be carried over, and where there is no stamp,
// the moment the program noticed the data stands; never a later one than
// that. Rounded up to the microsecond, so the rounding only widens what a
// reply proves.
inline KernelMoment ArrivalMoment(std::optional<std::int64_t> stampRealNanos, ClockPair atStart,
                                  ClockPair atRead, KernelMoment noticed) {
    KernelMoment moment = noticed;
    const std::int64_t moved = atRead.difference() - atStart.difference();
    if (stampRealNanos && std::max(moved, -moved) <= SteppedBeyond.count()) {
        const KernelMoment carried{std::chrono::nanoseconds(*stampRealNanos - atRead.difference())};
        moment = std::min(carried, noticed);
    }
    return std::chrono::ceil<std::chrono::microseconds>(moment);
}

// Readings of the kernel for one socket; each is empty where the kernel
// gives none.
ClockPair ReadClockPair();
// Asks for receive stamps on the socket; before it connects, so the first
// segment is stamped.
void EnableReceiveStamps(int fd);
// The handshake's round trip, once the socket is connected.
std::optional<std::chrono::microseconds> HandshakeRoundTrip(int fd);
// The receive stamp of the first unread byte, on the real-time clock in
// nanoseconds, without taking the byte.
std::optional<std::int64_t> FirstByteStamp(int fd);

} // namespace horavane
