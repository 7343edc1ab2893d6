/*
 * Checks, case by case, that NextSchedulerStep takes its step from the first rule that holds. The
 * rules run in order: daily mode off, then suspended, then already set today, then the local
 * address. The address comes from a callback, which is called only when the earlier rules pass. A
 * loopback or empty address gives Offline with the no-network interval; any other address runs the
 * command.
 */
#include "main/scheduler_rules.h"

#include <gtest/gtest.h>

namespace horavane {

namespace {

TEST(SchedulerRules, TheFirstRuleThatMatches) {
    struct Case {
        const char* what;
        bool daily;
        bool active;
        const char* today;
        const char* lastSet;
        const char* address;
        bool asked; // whether the local address was asked for
        bool runs;
        int next;
        DailyDecision decision;
    };
    using D = DailyDecision;
    // An earlier rule wins over later ones: "suspended" has daily mode on and was last set
    // yesterday, yet never asks for the address.
    const Case cases[] = {
        {"daily mode off", false, true, "12/17/2026", "12/16/2026", "10.0.0.2", false, false,
         NothingDueIntervalMs, D::DailyOff},
        {"suspended", true, false, "12/17/2026", "12/16/2026", "10.0.0.2", false, false,
         NothingDueIntervalMs, D::Suspended},
        {"already set today", true, true, "12/17/2026", "12/17/2026", "10.0.0.2", false, false,
         NothingDueIntervalMs, D::SetToday},
        {"a network address", true, true, "12/17/2026", "12/16/2026", "10.0.0.2", true, true,
         AfterCommandIntervalMs, D::Query},
        {"never set", true, true, "12/17/2026", "", "10.0.0.2", true, true, AfterCommandIntervalMs,
         D::Query},
        {"loopback only", true, true, "12/17/2026", "12/16/2026", "127.0.0.1", true, false,
         NoNetworkIntervalMs, D::Offline},
        {"address not found", true, true, "12/17/2026", "12/16/2026", "", true, false,
         NoNetworkIntervalMs, D::Offline},
        // Whole dates: the 1st does not hold off the 11th.
        {"the 11th after the 1st", true, true, "12/11/2026", "12/01/2026", "10.0.0.2", true, true,
         AfterCommandIntervalMs, D::Query},
    };
    for (const auto& c : cases) {
        bool asked = false;
        // The callback notes that it ran, so each case can check whether the address was fetched
        // at all.
        const SchedulerStep step = NextSchedulerStep({c.daily, c.active, c.today, c.lastSet}, [&] {
            asked = true;
            return std::string(c.address);
        });
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(step.runCommand, c.runs) << c.what;
        EXPECT_EQ(step.nextIntervalMs, c.next) << c.what;
        EXPECT_EQ(step.decision, c.decision) << c.what;
        // The step keeps the fetched address, even a loopback or empty one, and holds an empty
        // address when none was fetched.
        EXPECT_EQ(step.localAddress, c.asked ? c.address : "") << c.what;
    }
}

} // namespace

} // namespace horavane
