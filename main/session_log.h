#pragma once

#include <string>

namespace horavane {

// What became of the notification area the tray icon lives in.
enum class NotificationAreaEvent {
    Waiting, // a hidden start found none: it waits for one before it shows its window
    Gone,    // the one there went away (a panel that crashed or is restarting)
    NotBack, // none came within the wait: the window shows
    Back,    // one is there (again): the icon shows in it
};

// The log line of such an event.
std::string NotificationAreaText(NotificationAreaEvent event);

// Writes it (horavane.session, info).
void LogNotificationArea(NotificationAreaEvent event);

} // namespace horavane
