#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

namespace horavane {

class SleepCountingClock;

// A repeating timer with the classic semantics (see ClassicTimer: the same
// interval leaves the countdown alone, a different one restarts it) that
// counts on a clock that goes on while the machine sleeps: a tick that fell
// due during sleep comes at resume, and one interval is that much time on
// the wall clock. It owns the clock's wake-up; one timer per clock.
class SleepCountingTimer : public QObject {
    Q_OBJECT

public:
    SleepCountingTimer(int intervalMs, SleepCountingClock& clock, QObject* parent = nullptr);
    ~SleepCountingTimer() override;
    SleepCountingTimer(const SleepCountingTimer&) = delete;
    SleepCountingTimer& operator=(const SleepCountingTimer&) = delete;

    int Interval() const { return m_interval; }
    void setInterval(int ms);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Milliseconds until the next tick; -1 while disabled.
    std::int64_t RemainingTime() const;

    std::function<void()> OnTimer;

private:
    void start();
    void wake();

    SleepCountingClock& m_clock;
    int m_interval;
    bool m_enabled = true;
    std::int64_t m_due = 0;
};

} // namespace horavane
