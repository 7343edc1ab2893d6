#include "main/build_date.h"
#include "main/clock_step.h"
#include "support/server_time.h"

#include <chrono>
#include <gtest/gtest.h>

namespace horavane {

namespace {

constexpr std::int64_t S = 1000000;
constexpr std::int64_t Day = 86400 * S;

const char* name(StepDecision d) {
    switch (d) {
    case StepDecision::Make:
        return "made";
    case StepDecision::Ask:
        return "asked";
    case StepDecision::Refuse:
        return "refused";
    }
    return "?";
}

// The steps a server may ask for, at one click (someone asking) and daily
// (nobody): up to 1000 s either way they are made, beyond that asked or
// refused, from a clock that reads after the build.
TEST(ClockStep, FarStepsAreAskedOrRefused) {
    const std::int64_t build = UtcMicros(2026, 12, 1, 0, 0, 0);
    const std::int64_t clock = UtcMicros(2026, 12, 17, 12, 0, 0);
    const struct {
        const char* what;
        std::int64_t step;
        StepDecision click;
        StepDecision daily;
    } cases[] = {
        {"-2 days", -2 * Day, StepDecision::Ask, StepDecision::Refuse},
        {"-1001 s", -1001 * S, StepDecision::Ask, StepDecision::Refuse},
        {"-1000 s", -1000 * S, StepDecision::Make, StepDecision::Make},
        {"-999 s", -999 * S, StepDecision::Make, StepDecision::Make},
        {"0", 0, StepDecision::Make, StepDecision::Make},
        {"+10 min", 600 * S, StepDecision::Make, StepDecision::Make},
        {"+1000 s", 1000 * S, StepDecision::Make, StepDecision::Make},
        {"+1000.000001 s", 1000 * S + 1, StepDecision::Ask, StepDecision::Refuse},
        {"+2 days", 2 * Day, StepDecision::Ask, StepDecision::Refuse},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(name(DecideStep(clock, clock + c.step, build, true)), name(c.click)) << c.what;
        EXPECT_STREQ(name(DecideStep(clock, clock + c.step, build, false)), name(c.daily))
            << c.what;
    }
}

// A clock that reads before the program was built is known wrong: a step
// from it that lands after the build date is made, daily too. One that
// stays before the build date, or a clock after it, keeps the limit.
TEST(ClockStep, AClockBeforeTheBuildIsKnownWrong) {
    const std::int64_t build = UtcMicros(2026, 12, 1, 0, 0, 0);
    const std::int64_t now = UtcMicros(2026, 12, 17, 12, 0, 0);
    const struct {
        const char* what;
        std::int64_t clock;
        std::int64_t server;
        StepDecision daily;
    } cases[] = {
        {"20 years behind", now - 20 * 365 * Day, now, StepDecision::Make},
        {"at 1970", 0, now, StepDecision::Make},
        {"a day before the build, to a day after", build - Day, build + Day, StepDecision::Make},
        {"before the build, the server too", build - 10 * Day, build - 5 * Day,
         StepDecision::Refuse},
        {"before the build, the server further back", build - Day, UtcMicros(2000, 7, 17, 2, 9, 33),
         StepDecision::Refuse},
        {"after the build, the server 20 years back", now, now - 20 * 365 * Day,
         StepDecision::Refuse},
        {"after the build, the server 2 days on", now, now + 2 * Day, StepDecision::Refuse},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(name(DecideStep(c.clock, c.server, build, false)), name(c.daily)) << c.what;
    }
    // Without a build date nothing is known wrong.
    EXPECT_EQ(DecideStep(0, now, 0, false), StepDecision::Refuse);
    EXPECT_EQ(DecideStep(0, now, 0, true), StepDecision::Ask);
}

// The build date comes from the source (its last commit, or the packager's
// SOURCE_DATE_EPOCH), never from the moment of building: it lies in the
// past, and this source is from 2026 or later.
TEST(ClockStep, TheBuildDateIsTheSources) {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    EXPECT_GE(BuildDateMicros(), UtcMicros(2026, 1, 1, 0, 0, 0));
    EXPECT_LE(BuildDateMicros(), now);
    EXPECT_EQ(BuildDateMicros() % S, 0) << "whole seconds, as the source's date has";
}

TEST(ClockStep, WhatTheStepsSay) {
    const std::int64_t slow = (2 * 86400 + 3 * 3600) * S;
    EXPECT_EQ(
        StepQuestionText("time.nist.gov", ServerTimeAt(2000, 7, 16, 21, 9, 33), "Eastern ", slow),
        "time.nist.gov gives the time as 07/16/2000 9:09:33 PM, Eastern time. Your clock "
        "is 2 days 3 hours slow. Set it?");
    EXPECT_EQ(StepRefusedText(slow),
              "the server says this clock is 2 days 3 hours slow; not set without you");
    EXPECT_EQ(StepRefusedMessage(-1001 * S),
              "The server says this clock is 16 minutes 41 seconds fast; not set without you. To "
              "set it, open Horavane and press \"Set The Time\".");
}

} // namespace

} // namespace horavane
