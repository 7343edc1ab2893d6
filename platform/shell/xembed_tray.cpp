/*
 * Asks the X server, over the connection Qt already holds, whether an XEmbed tray owns the tray
 * selection. The selection's name comes from the screen number in DISPLAY. It is interned once and
 * cached for the process, and its owner is then fetched in one round trip. A missing X11
 * connection, a failed intern or a failed reply all read as no tray.
 */
#include "platform/shell/xembed_tray.h"

#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>

namespace horavane {

namespace {

// The tray selection's name for the screen DISPLAY names.
QByteArray traySelectionName() {
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    // A zero return means DISPLAY could not be parsed, and screen falls back to 0. So ":1.2" names
    // _NET_SYSTEM_TRAY_S2, while an unparsable DISPLAY names _NET_SYSTEM_TRAY_S0.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) {
        screen = 0;
    }
    std::free(host);
    return QByteArrayLiteral("_NET_SYSTEM_TRAY_S") + QByteArray::number(screen);
}

xcb_atom_t traySelection(xcb_connection_t* connection) {
    static xcb_atom_t atom = XCB_ATOM_NONE;
    // A failed intern leaves the atom NONE, so the next call tries again.
    if (atom == XCB_ATOM_NONE) {
        const QByteArray name = traySelectionName();
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()),
                            name.constData()),
            nullptr);
        if (reply != nullptr) {
            atom = reply->atom;
            std::free(reply);
        }
    }
    return atom;
}

} // namespace

bool XEmbedTrayOwned() {
    const auto* app = qGuiApp;
    auto* x11 =
        app != nullptr ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return false;
    }
    const xcb_atom_t selection = traySelection(connection);
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = reply != nullptr && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

} // namespace horavane
