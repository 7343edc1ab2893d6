#include "platform/session/application.h"

#include "platform/ui/dialogs.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace horavane {

void TApplication::setTitle(const QString& title) {
    m_title = title;
    QCoreApplication::setApplicationName(title);
    QGuiApplication::setApplicationDisplayName(title);
}

void TApplication::HandleException(const std::exception& e) {
    // What raised has ended already; how the box ends changes nothing.
    (void)m_dialogs->exceptionBox(m_title, QString::fromUtf8(e.what()));
}

void TApplication::Guard(const std::function<void()>& fn) noexcept {
    try {
        fn();
    } catch (const std::exception& e) {
        try {
            HandleException(e);
        } catch (...) {
            // Nothing is left to report it with.
        }
    } catch (...) {
        try {
            (void)m_dialogs->exceptionBox(m_title, QStringLiteral("Unknown error"));
        } catch (...) {
        }
    }
}

void TApplication::RequestShutDown() {
    // Nobody is there to click: what would be a box from here to the end is
    // a line of the log, so the program ends when the session asks.
    m_dialogs->setUnattended();
    if (m_shutDown) {
        Guard(m_shutDown);
        return;
    }
    Terminate();
}

void TApplication::Terminate() {
    m_terminated = true;
    QCoreApplication::exit(0);
}

} // namespace horavane
