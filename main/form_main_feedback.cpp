// Connection feedback: the daytime client's events in the status bar, and a
// second chance for a host that does not resolve.

#include "main/form_main.h"
#include "net/daytime_client.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

namespace horavane {

void TFormMain::DaytimeClient1Connect() {
    StatusBar1->setSimpleText(QStringLiteral("Connected"));
}

void TFormMain::DaytimeClient1Disconnect() {
    if (StatusBar1 != nullptr) {
        StatusBar1->setSimpleText(QStringLiteral("Disconnected"));
    }
}

void TFormMain::DaytimeClient1HostResolved() {
    StatusBar1->setSimpleText(QStringLiteral("Host Resolved"));
}

void TFormMain::DaytimeClient1Status(const std::string& status) {
    if (StatusBar1 != nullptr) {
        StatusBar1->setSimpleText(QString::fromStdString(status));
    }
}

void TFormMain::DaytimeClient1ConnectionFailed() {
    // Nothing follows the box, however it ends.
    (void)m_services.dialogs.messageBox(QStringLiteral("Connection Failed"));
}

void TFormMain::DaytimeClient1InvalidHost(bool& handled) {
    QString host;
    // Cancelled, or abandoned by a shut-down that has cancelled the query and
    // released the client: the query ends with its host unresolved.
    if (m_services.dialogs.inputQuery(QStringLiteral("Invalid Host"),
                                      QStringLiteral("Please Choose another host"), host,
                                      255) != WaitEnd::Done ||
        DaytimeClient1.isNull() || m_shuttingDown) {
        return;
    }
    // The typed host serves this query only: the host field keeps its text,
    // and so do the saved settings.
    DaytimeClient1->Host = host.toStdString();
    handled = true;
}

} // namespace horavane
