#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace horavane {

// The signals a desktop session ends a program with: SIGTERM at logout,
// SIGHUP when the session or its terminal goes away, SIGINT from Ctrl+C.
// The handler does nothing but write the signal's number into a pipe; the
// event loop reads it and calls OnSignal, where anything may be done. While
// an object exists the three signals are taken; its destruction gives them
// back to what handled them before. One object at a time.
// What a signal means, as the log line written when one arrives says it.
const char* SignalText(int signal);

class SessionSignals : public QObject {
    Q_OBJECT

public:
    explicit SessionSignals(QObject* parent = nullptr);
    ~SessionSignals() override;
    SessionSignals(const SessionSignals&) = delete;
    SessionSignals& operator=(const SessionSignals&) = delete;

    // Takes the three signals from the process's first moments on, before
    // anything else is made (a logout may come while the program starts):
    // they then stay taken until the process ends, and the first object
    // made later is told of every one that came before it. Only
    // async-signal-safe calls; may run before main().
    static void CatchEarly();
    // Whether one of the signals has arrived since CatchEarly.
    static bool Received();
    // For a run with no window and nothing to save (a command-line query):
    // the signals act on it as on any command again, and one that came
    // before ends it now. Only while no object exists.
    static void ReleaseEarly();

    // Whether the signals reach this object (false when the pipe or the
    // handlers could not be set up; the signals then keep their defaults).
    bool installed() const { return m_installed; }

    // Called in the event loop, once for each signal that arrived, after the
    // signal's line in the log (horavane.session).
    std::function<void(int signal)> OnSignal;

private:
    void readSignals();

    int m_read = -1;
    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
    // The pipe was made by CatchEarly, and goes back to it.
    bool m_early = false;
};

} // namespace horavane
