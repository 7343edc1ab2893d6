#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace horavane {

// A repeating timer with the classic semantics the window relies on:
// setting the interval it already has leaves the countdown alone (QTimer
// restarts it even then), a different interval restarts it. Precise, since a
// coarse timer drifts by up to 5 %, over an hour on a day-long interval.
class ClassicTimer : public QObject {
    Q_OBJECT

public:
    explicit ClassicTimer(int intervalMs, QObject* parent = nullptr);

    int Interval() const { return m_interval; }
    void setInterval(int ms);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Milliseconds until the next tick; -1 while disabled.
    int RemainingTime() const { return m_timer.remainingTime(); }

    std::function<void()> OnTimer;

private:
    QTimer m_timer;
    int m_interval;
    bool m_enabled = true;
};

} // namespace horavane
