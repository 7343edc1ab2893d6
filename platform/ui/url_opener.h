#pragma once

#include <QUrl>

namespace horavane {

// Hands a URL to the desktop's handler for its scheme (the mail program for
// mailto:). Never goes through a shell.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QUrl& url) = 0;
};

class DesktopUrlOpener : public UrlOpener {
public:
    bool open(const QUrl& url) override;
};

} // namespace horavane
