/*
 * Opens a URL with the desktop's handler and reports whether that succeeded.
 */
#include "platform/ui/url_opener.h"

#include <QDesktopServices>

namespace horavane {

bool DesktopUrlOpener::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace horavane
