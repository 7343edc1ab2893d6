#pragma once

#include <QByteArray>

namespace horavane {

// Whether a text can be an xdg-activation token as a launcher passes it in
// XDG_ACTIVATION_TOKEN: 1 to 200 printable ASCII characters, no spaces.
bool IsActivationToken(const QByteArray& token);

// While it lives, the window activations of this process carry `token`: Qt's
// Wayland integration hands XDG_ACTIVATION_TOKEN to the compositor's
// xdg-activation when a window asks to be activated, so a compositor that
// offers it brings the window forward for the start the user made. An empty
// or malformed token changes nothing. The variable is taken away again at
// the end, so no later activation and no program started from here reuses
// a token meant for one activation.
class ActivationTokenInUse {
public:
    explicit ActivationTokenInUse(const QByteArray& token);
    ~ActivationTokenInUse();
    ActivationTokenInUse(const ActivationTokenInUse&) = delete;
    ActivationTokenInUse& operator=(const ActivationTokenInUse&) = delete;

private:
    bool m_set = false;
};

} // namespace horavane
