#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

class QSocketNotifier;

namespace horavane {

// A clock that keeps counting while the machine sleeps, with one wake-up in
// the event loop. Timers that must count wall-clock time (a day is a day,
// however long the laptop was closed) run on it; Qt's timers count only the
// time the machine is awake.
class SleepCountingClock {
public:
    virtual ~SleepCountingClock() = default;
    // Milliseconds on this clock; only differences between readings count.
    virtual std::int64_t NowMs() = 0;
    // Calls OnWake from the event loop once the clock has reached `atMs`: at
    // resume when that moment passed during sleep, soon when it has passed
    // already. A later call replaces the earlier wake-up.
    virtual void WakeAt(std::int64_t atMs) = 0;
    // Drops the wake-up.
    virtual void Cancel() = 0;

    std::function<void()> OnWake;
};

// The machine's CLOCK_BOOTTIME (the monotonic clock plus the time spent
// suspended), woken through a timerfd that the event loop reads.
class BootClock : public QObject, public SleepCountingClock {
    Q_OBJECT

public:
    explicit BootClock(QObject* parent = nullptr);
    ~BootClock() override;
    BootClock(const BootClock&) = delete;
    BootClock& operator=(const BootClock&) = delete;

    std::int64_t NowMs() override;
    void WakeAt(std::int64_t atMs) override;
    void Cancel() override;

private:
    void expired();

    int m_clockId;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace horavane
