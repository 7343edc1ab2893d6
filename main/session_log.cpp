#include "main/session_log.h"

#include "platform/log.h"

namespace horavane {

// Gives each notification-area event its sentence, which LogNotificationArea writes at info level.
std::string NotificationAreaText(NotificationAreaEvent event) {
    switch (event) {
    case NotificationAreaEvent::Waiting:
        return "No notification area yet: waiting for one before the window shows";
    case NotificationAreaEvent::Gone:
        return "The notification area went away";
    case NotificationAreaEvent::NotBack:
        return "No notification area came: the window shows";
    case NotificationAreaEvent::Back:
        return "A notification area is there: the icon shows in it";
    }
    // Reached only by a value outside the four named events, such as an integer cast to the enum.
    return "The notification area changed";
}

void LogNotificationArea(NotificationAreaEvent event) {
    qCInfo(lcSession).noquote() << QString::fromStdString(NotificationAreaText(event));
}

} // namespace horavane
