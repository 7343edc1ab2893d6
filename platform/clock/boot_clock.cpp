#include "platform/clock/boot_clock.h"

#include <QSocketNotifier>
#include <cerrno>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace horavane {

namespace {

timespec fromMs(std::int64_t ms) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(ms / 1000);
    t.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    return t;
}

} // namespace

BootClock::BootClock(QObject* parent) : QObject(parent), m_clockId(CLOCK_BOOTTIME) {
    m_fd = ::timerfd_create(m_clockId, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0) {
        // A kernel without boot-time timers: the timer then counts awake
        // time only, as Qt's would.
        m_clockId = CLOCK_MONOTONIC;
        m_fd = ::timerfd_create(m_clockId, TFD_NONBLOCK | TFD_CLOEXEC);
    }
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { expired(); });
    }
}

BootClock::~BootClock() {
    if (m_fd >= 0) {
        m_notifier->setEnabled(false);
        ::close(m_fd);
    }
}

std::int64_t BootClock::NowMs() {
    timespec now{};
    ::clock_gettime(m_clockId, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void BootClock::WakeAt(std::int64_t atMs) {
    if (m_fd < 0) {
        return;
    }
    itimerspec when{};
    // An absolute time already past fires at once; zero would disarm.
    when.it_value = atMs > 0 ? fromMs(atMs) : timespec{0, 1};
    ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &when, nullptr);
}

void BootClock::Cancel() {
    if (m_fd >= 0) {
        const itimerspec never{};
        ::timerfd_settime(m_fd, 0, &never, nullptr);
    }
}

void BootClock::expired() {
    std::uint64_t count = 0;
    if (::read(m_fd, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) {
        return; // rearmed or cancelled since it fired
    }
    if (OnWake) {
        OnWake();
    }
}

} // namespace horavane
