#pragma once

#include <QString>
#include <exception>
#include <functional>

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

    // Shows the error's message in the standard error box.
    void HandleException(const std::exception& e);
    // Runs fn; whatever it throws ends in the standard error box.
    void Guard(const std::function<void()>& fn) noexcept;

private:
    Dialogs* m_dialogs;
    QString m_title;
    bool m_terminated = false;
};

} // namespace horavane
