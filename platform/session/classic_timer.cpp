/*
 * Wraps a QTimer so that setting an unchanged interval or enabled state leaves the running
 * countdown alone, and only a real change restarts it.
 */
#include "platform/session/classic_timer.h"

namespace horavane {

ClassicTimer::ClassicTimer(int intervalMs, QObject* parent)
    : QObject(parent), m_interval(intervalMs) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (OnTimer) {
            OnTimer();
        }
    });
    m_timer.start(m_interval);
}

void ClassicTimer::setInterval(int ms) {
    if (ms == m_interval) {
        return;
    }
    m_interval = ms;
    // While disabled, the new interval is only stored; enabling later starts the timer with it.
    if (m_enabled) {
        m_timer.start(m_interval);
    }
}

void ClassicTimer::setEnabled(bool enabled) {
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    if (m_enabled) {
        m_timer.start(m_interval);
    } else {
        m_timer.stop();
    }
}

} // namespace horavane
