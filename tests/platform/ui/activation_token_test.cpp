/*
 * Checks that IsActivationToken takes a plain token of up to 200 bytes and refuses empty, spaced,
 * multi-line, non-ASCII and 201-byte ones. It also checks that ActivationTokenInUse sets
 * XDG_ACTIVATION_TOKEN only for its own lifetime and leaves it unset when the token is refused.
 */
#include "platform/ui/activation_token.h"

#include <QtGlobal>
#include <gtest/gtest.h>

namespace horavane {
namespace {

TEST(ActivationTokenTest, OnlyAPlainTokenIsTaken) {
    const struct {
        QByteArray token;
        bool taken;
    } cases[] = {
        {"b6a1c0e5-6a0e-4d0c-9a43-2f7f0d1d9a11", true}, // sway's kind
        {"kwin-12", true},
        {"", false},
        {"two words", false},
        {"line\nbreak", false},
        {QByteArray(200, 'a'), true},
        {QByteArray(201, 'a'), false},
        {"t\xc3\xa9", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsActivationToken(c.token), c.taken) << c.token.constData();
    }
}

TEST(ActivationTokenTest, TheTokenIsInTheEnvironmentForOneActivationOnly) {
    // Cleared first, so each check after a scope sees only what that guard left behind.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    {
        const ActivationTokenInUse token("sway-token-1");
        EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), QByteArray("sway-token-1"));
    }
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    {
        const ActivationTokenInUse malformed("no good");
        EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    }
}

} // namespace
} // namespace horavane
