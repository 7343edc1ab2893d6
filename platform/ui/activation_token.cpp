/*
 * Validates an activation token and sets it in the environment for the lifetime of one object.
 */
#include "platform/ui/activation_token.h"

#include <QtGlobal>
#include <algorithm>

namespace horavane {

bool IsActivationToken(const QByteArray& token) {
    return !token.isEmpty() && token.size() <= 200 &&
           std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c <= '~'; });
}

ActivationTokenInUse::ActivationTokenInUse(const QByteArray& token) {
    if (IsActivationToken(token)) {
        // m_set follows qputenv's result, so the destructor removes the variable only when this
        // object wrote it.
        m_set = qputenv("XDG_ACTIVATION_TOKEN", token);
    }
}

ActivationTokenInUse::~ActivationTokenInUse() {
    if (m_set) {
        qunsetenv("XDG_ACTIVATION_TOKEN");
    }
}

} // namespace horavane
