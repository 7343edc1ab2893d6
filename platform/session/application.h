#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace horavane {

class Dialogs;

// The application object: its title, whether the main window shows itself
// when the loop starts, and the standard error box. Qt does not let an
// exception leave an event handler, so every handler runs through Guard,
// which shows what escaped and returns to the loop.
class TApplication {
public:
    explicit TApplication(Dialogs& dialogs) : m_dialogs(&dialogs) {}

    QString Title() const { return m_title; }
    void setTitle(const QString& title);
    bool ShowMainForm = true;

    // Ends the message loop: the program then ends, whether or not its
    // window was ever shown.
    void Terminate();
    bool Terminated() const { return m_terminated; }

    // The end of the session asks the program to end in order: through the
    // main window's shut-down sequence once the window has given it (it
    // does so first thing, so that a box of its start-up is covered too),
    // at once before that. No box waits for a click from then on: each is
    // a line of the log.
    void setShutDownSequence(std::function<void()> sequence) { m_shutDown = std::move(sequence); }
    void RequestShutDown();

    // Shows the error's message in the standard error box.
    void HandleException(const std::exception& e);
    // Runs fn; whatever it throws ends in the standard error box.
    void Guard(const std::function<void()>& fn) noexcept;

private:
    Dialogs* m_dialogs;
    QString m_title;
    bool m_terminated = false;
    std::function<void()> m_shutDown;
};

} // namespace horavane
