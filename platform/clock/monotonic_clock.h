#pragma once

#include <chrono>

namespace horavane {

// The clock that measures intervals: never set, never jumps with the wall
// clock. Behind an interface so tests can place a wait exactly.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    // Whether its moments are the kernel's CLOCK_MONOTONIC, so moments the
    // kernel stamped (a handshake, a segment's arrival) can be taken as its
    // own. A clock of its own (a test's) has no such moments: the program
    // then reads it where it notices each event.
    virtual bool kernelTimeline() const { return false; }
};

// The machine's monotonic clock (CLOCK_MONOTONIC through steady_clock).
class SteadyClock : public MonotonicClock {
public:
    std::chrono::steady_clock::time_point now() override {
        return std::chrono::steady_clock::now();
    }
    bool kernelTimeline() const override { return true; }
};

} // namespace horavane
