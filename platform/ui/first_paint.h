#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <functional>

namespace horavane {

// For the start-up benchmark only (bench/start_bench.cpp): reports the moment (CLOCK_MONOTONIC, ns)
// a window is first painted on standard error as "first-paint <ns>", then
// runs `done`.
class FirstPaintProbe : public QObject {
public:
    FirstPaintProbe(QWidget* window, std::function<void()> done)
        : QObject(window), m_done(std::move(done)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            timespec ts{};
            ::clock_gettime(CLOCK_MONOTONIC, &ts);
            std::fprintf(stderr, "first-paint %lld\n",
                         static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
            std::fflush(stderr);
            QMetaObject::invokeMethod(
                this, [this] { m_done(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_done;
    bool m_reported = false;
};

} // namespace horavane
