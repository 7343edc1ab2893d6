/*
 * Checks how ParseStartOptions turns a command line into a StartOptions value: the action chosen,
 * whether the window starts hidden, the exit code, the query's host and port, and the text to
 * print. Each test walks a table of argument lists, puts the program's name in front, and compares
 * the result field by field. The joined arguments label every failure. Only the output's first
 * line is compared, so the usage that follows an error line can change without breaking the
 * tables.
 */
#include "main/start_options.h"

#include <gtest/gtest.h>

namespace horavane {

namespace {

using Action = StartOptions::Action;

// Running, help, version and errors. Qt's own options pass through as a plain run, and empty
// arguments count as absent. Anything unknown, including a wrong-case "-hithere" or a stray word
// after "-HITHERE", gives Error with exit code 2.
TEST(StartOptions, WhatTheCommandLineAsksFor) {
    struct Case {
        QStringList arguments; // after the program's name
        Action action;
        bool hidden;
        int exitCode;
        // Empty where nothing is printed, as for a plain run.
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
        // The parser takes the whole list with the program's name first, while each case lists
        // only what follows it.
        const StartOptions o = ParseStartOptions(QStringList{"horavane"} + c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(o.action, c.action) << what;
        EXPECT_EQ(o.hidden, c.hidden) << what;
        EXPECT_EQ(o.exitCode, c.exitCode) << what;
        // section('\n', 0, 0) keeps the text up to the first newline, or all of it when there is
        // none; an empty output compares as "".
        EXPECT_EQ(o.output.section('\n', 0, 0).toStdString(), c.firstLine) << what;
        // Besides its one-line message, an error also carries the usage text.
        if (c.action == Action::Error) {
            EXPECT_TRUE(o.output.contains("Usage: horavane")) << "the usage follows: " << what;
        }
    }
}

// The host may stand before or after --query. The port's value comes either as the next argument
// or after '=', and must lie from 1 to 65535. --port without --query is refused, and so is --query
// with -HITHERE.
TEST(StartOptions, AQueryAndItsServer) {
    struct Case {
        QStringList arguments; // after the program's name
        Action action;
        const char* host;
        // 0 means no port was given; every Error case expects it too.
        int port;
        const char* firstLine;
    };
    // --help takes precedence over --query. A control character in a host is shown escaped in the
    // message (\x1B), not printed raw.
    const Case cases[] = {
        {{"--query"}, Action::Query, "", 0, ""},
        {{"--query", "time.test"}, Action::Query, "time.test", 0, ""},
        {{"time.test", "--query"}, Action::Query, "time.test", 0, ""},
        {{"--query", "--port", "37", "::1"}, Action::Query, "::1", 37, ""},
        {{"--query", "--port=65535"}, Action::Query, "", 65535, ""},
        {{"-query", "", "h"}, Action::Query, "h", 0, ""},
        {{"-platform", "offscreen", "--query"}, Action::Query, "", 0, ""},
        {{"--help", "--query"}, Action::Help, "", 0, "Usage: horavane [option]"},
        {{"--query", "--port=65536"},
         Action::Error,
         "",
         0,
         "horavane: the port must be a number from 1 to 65535, not '65536'"},
        {{"--query", "--port", "0"},
         Action::Error,
         "",
         0,
         "horavane: the port must be a number from 1 to 65535, not '0'"},
        {{"--query", "--port", "1e3"},
         Action::Error,
         "",
         0,
         "horavane: the port must be a number from 1 to 65535, not '1e3'"},
        {{"--query", "--port"}, Action::Error, "", 0, "horavane: Missing value after '--port'"},
        {{"--port", "13"}, Action::Error, "", 0, "horavane: --port is for --query only"},
        {{"--query", "a", "b"},
         Action::Error,
         "",
         0,
         "horavane: --query asks one server, not 'a b'"},
        {{"--query", "a\x1b[2Jb"},
         Action::Error,
         "",
         0,
         "horavane: 'a\\x1B[2Jb' is not a host name"},
        {{"--query", "--port", "37", ""},
         Action::Error,
         "",
         0,
         "horavane: --query was given an empty host; name one, or leave it out to ask the stored "
         "one"},
        {{"--query", "", ""},
         Action::Error,
         "",
         0,
         "horavane: --query was given an empty host; name one, or leave it out to ask the stored "
         "one"},
        {{"--query", "-HITHERE"},
         Action::Error,
         "",
         0,
         "horavane: --query shows no window; it cannot start hidden"},
    };
    for (const auto& c : cases) {
        const StartOptions o = ParseStartOptions(QStringList{"horavane"} + c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(o.action, c.action) << what;
        EXPECT_EQ(o.queryHost.toStdString(), c.host) << what;
        EXPECT_EQ(o.queryPort, c.port) << what;
        EXPECT_EQ(o.output.section('\n', 0, 0).toStdString(), c.firstLine) << what;
        // Here the exit code follows from the action alone: 2 for every Error, 0 for Query and
        // Help.
        EXPECT_EQ(o.exitCode, c.action == Action::Error ? 2 : 0) << what;
    }
    // The usage names the query.
    EXPECT_TRUE(ParseStartOptions({"horavane", "--help"})
                    .output.contains("horavane --query [--port N] [HOST]"));
}

} // namespace

} // namespace horavane
