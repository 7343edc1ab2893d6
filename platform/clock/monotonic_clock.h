#pragma once

#include <chrono>

namespace horavane {

// The clock that measures intervals: never set, never jumps with the wall
// clock. Behind an interface so tests can place a wait exactly.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
};

// The machine's monotonic clock (CLOCK_MONOTONIC through steady_clock).
class SteadyClock : public MonotonicClock {
public:
    std::chrono::steady_clock::time_point now() override {
        return std::chrono::steady_clock::now();
    }
};

} // namespace horavane
