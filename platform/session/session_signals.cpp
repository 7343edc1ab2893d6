#include "platform/session/session_signals.h"

#include "platform/log.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace horavane {

namespace {

constexpr std::array<int, 3> Handled = {SIGTERM, SIGHUP, SIGINT};

// The pipe's writing end, for the handler; -1 while no object exists.
volatile std::sig_atomic_t writeEnd = -1;
struct sigaction previous[Handled.size()];
// The reading end CatchEarly made, while no object holds it.
int earlyRead = -1;
volatile std::sig_atomic_t received = 0;
// The last signal that came, 0 before one did.
volatile std::sig_atomic_t lastSignal = 0;

// Only async-signal-safe calls: write, and errno kept for the code the
// signal interrupted.
void onSignal(int signal) {
    const int saved = errno;
    received = 1;
    lastSignal = signal;
    const int fd = writeEnd;
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        (void)!::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

const char* SignalText(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM: the session is ending, or the program was asked to end";
    case SIGHUP:
        return "SIGHUP: the session or the terminal went away";
    case SIGINT:
        return "SIGINT: Ctrl+C in the terminal";
    default:
        return "A signal the program does not take";
    }
}

void SessionSignals::CatchEarly() {
    if (writeEnd >= 0) {
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    earlyRead = fds[0];
    writeEnd = fds[1];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : Handled) {
        (void)::sigaction(signal, &action, nullptr);
    }
}

bool SessionSignals::Received() {
    return received != 0;
}

void SessionSignals::ReleaseEarly() {
    if (earlyRead < 0) {
        return; // never taken, or an object holds them
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : Handled) {
        (void)::sigaction(signal, &action, nullptr);
    }
    const int fd = writeEnd;
    writeEnd = -1;
    ::close(fd);
    ::close(earlyRead);
    earlyRead = -1;
    if (lastSignal != 0) {
        (void)::raise(lastSignal);
    }
}

SessionSignals::SessionSignals(QObject* parent) : QObject(parent) {
    if (earlyRead >= 0) {
        // Taken since the start: what came before is already in the pipe,
        // and the notifier tells it as soon as the event loop runs.
        m_read = earlyRead;
        earlyRead = -1;
        m_early = true;
        m_installed = true;
        m_notifier = new QSocketNotifier(m_read, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readSignals(); });
        return;
    }
    if (writeEnd >= 0) {
        return; // another object has them
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_read = fds[0];
    writeEnd = fds[1];
    m_notifier = new QSocketNotifier(m_read, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readSignals(); });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume: the loop never sees an EINTR of ours.
    action.sa_flags = SA_RESTART;
    m_installed = true;
    for (std::size_t i = 0; i < Handled.size(); ++i) {
        if (::sigaction(Handled[i], &action, &previous[i]) != 0) {
            m_installed = false;
        }
    }
}

SessionSignals::~SessionSignals() {
    if (m_read < 0) {
        return;
    }
    if (m_early) {
        // The signals stay taken to the process's end: one that comes after
        // the program's last object waits in the pipe, harmlessly.
        m_notifier->setEnabled(false);
        earlyRead = m_read;
        return;
    }
    for (std::size_t i = 0; i < Handled.size(); ++i) {
        ::sigaction(Handled[i], &previous[i], nullptr);
    }
    const int fd = writeEnd;
    writeEnd = -1;
    ::close(fd);
    m_notifier->setEnabled(false);
    ::close(m_read);
}

void SessionSignals::readSignals() {
    unsigned char received[16];
    for (;;) {
        const ssize_t n = ::read(m_read, received, sizeof received);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            qCInfo(lcSession).noquote() << QString::fromLatin1(SignalText(received[i]));
            if (OnSignal) {
                OnSignal(received[i]);
            }
        }
    }
}

} // namespace horavane
