#include "main/start_options.h"

#include <gtest/gtest.h>

namespace horavane {

namespace {

using Action = StartOptions::Action;

TEST(StartOptions, WhatTheCommandLineAsksFor) {
    struct Case {
        QStringList arguments; // after the program's name
        Action action;
        bool hidden;
        int exitCode;
        const char* firstLine;
    };
    const Case cases[] = {
        {{}, Action::Run, false, 0, ""},
        {{"-HITHERE"}, Action::Run, true, 0, ""},
        {{"-h"}, Action::Help, false, 0, "Usage: horavane [option]"},
        {{"--help"}, Action::Help, false, 0, "Usage: horavane [option]"},
        {{"--version"}, Action::Version, false, 0, "Horavane " HORAVANE_VERSION},
        // Qt's own options stay Qt's.
        {{"-platform", "offscreen"}, Action::Run, false, 0, ""},
        {{"-style=Fusion", "-HITHERE"}, Action::Run, true, 0, ""},
        {{"-reverse"}, Action::Run, false, 0, ""},
        // An empty parameter is no parameter at all.
        {{""}, Action::Run, false, 0, ""},
        {{"", ""}, Action::Run, false, 0, ""},
        {{"", "-HITHERE"}, Action::Run, true, 0, ""},
        {{"", "now"}, Action::Error, false, 2, "horavane: unknown option 'now'"},
        // Anything else starts nothing.
        {{"--hlep"}, Action::Error, false, 2, "horavane: unknown option '--hlep'"},
        {{"-hithere"}, Action::Error, false, 2, "horavane: unknown option '-hithere'"},
        {{"now"}, Action::Error, false, 2, "horavane: unknown option 'now'"},
        {{"-HITHERE", "x"}, Action::Error, false, 2, "horavane: unknown option 'x'"},
        {{"--size=3"}, Action::Error, false, 2, "horavane: unknown option '--size=3'"},
    };
    for (const auto& c : cases) {
        const StartOptions o = ParseStartOptions(QStringList{"horavane"} + c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(o.action, c.action) << what;
        EXPECT_EQ(o.hidden, c.hidden) << what;
        EXPECT_EQ(o.exitCode, c.exitCode) << what;
        EXPECT_EQ(o.output.section('\n', 0, 0).toStdString(), c.firstLine) << what;
        if (c.action == Action::Error) {
            EXPECT_TRUE(o.output.contains("Usage: horavane")) << "the usage follows: " << what;
        }
    }
}

} // namespace

} // namespace horavane
