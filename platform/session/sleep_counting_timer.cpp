#include "platform/session/sleep_counting_timer.h"

#include "platform/clock/boot_clock.h"

namespace horavane {

SleepCountingTimer::SleepCountingTimer(int intervalMs, SleepCountingClock& clock, QObject* parent)
    : QObject(parent), m_clock(clock), m_interval(intervalMs) {
    m_clock.OnWake = [this] {
        wake();
    };
    start();
}

SleepCountingTimer::~SleepCountingTimer() {
    m_clock.Cancel();
    m_clock.OnWake = nullptr;
}

void SleepCountingTimer::setInterval(int ms) {
    if (ms == m_interval) {
        return;
    }
    m_interval = ms;
    if (m_enabled) {
        start();
    }
}

void SleepCountingTimer::setEnabled(bool enabled) {
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    if (m_enabled) {
        start();
    } else {
        m_clock.Cancel();
    }
}

std::int64_t SleepCountingTimer::RemainingTime() const {
    if (!m_enabled) {
        return -1;
    }
    const std::int64_t left = m_due - m_clock.NowMs();
    return left > 0 ? left : 0;
}

void SleepCountingTimer::start() {
    m_due = m_clock.NowMs() + m_interval;
    m_clock.WakeAt(m_due);
}

void SleepCountingTimer::wake() {
    if (!m_enabled) {
        return;
    }
    const std::int64_t now = m_clock.NowMs();
    if (now < m_due) {
        m_clock.WakeAt(m_due);
        return;
    }
    // The next tick one interval after this one was due; after a sleep that
    // spanned several intervals, one tick now and the next a whole interval
    // later, not a burst of the missed ones.
    m_due += m_interval;
    if (m_due <= now) {
        m_due = now + m_interval;
    }
    m_clock.WakeAt(m_due);
    if (OnTimer) {
        OnTimer();
    }
}

} // namespace horavane
