/*
 * Tests that the drift estimate reads a clock's gain or loss per day from a history of settings,
 * and that its sentence says so. Each record is built from hours after a fixed start, the offset
 * found, its doubt and who asked for it. The table cases feed EstimateDrift with that start as the
 * period's beginning, then check DriftText's sentence, the rate within 0.05 s a day and which
 * records were left out. Further tests cut the period later, give too little history, and drive
 * DriftText from a hand-made estimate to check its rounding.
 */
#include "main/drift_estimate.h"

#include <gtest/gtest.h>

namespace horavane {

namespace {

using By = SettingRecord::By;

// Both constants are in microseconds, like every time and offset the records hold.
constexpr std::int64_t Hour = 3600LL * 1000000;
constexpr std::int64_t Start = 1780000000LL * 1000000;

// A setting `hours` after the start that found the clock `seconds` slow
// (fast when negative), known to within `doubtMs`.
SettingRecord setting(double hours, double seconds, By by = By::Daily, double doubtMs = 30) {
    SettingRecord r;
    // Hours become microseconds after Start: 24 hours gives Start + 86400000000.
    r.atMicros = Start + static_cast<std::int64_t>(hours * Hour);
    r.server = "time.test";
    // Positive is slow, negative fast: 1.8 s becomes 1800000, -2.1 s becomes -2100000.
    r.offsetMicros = static_cast<std::int64_t>(seconds * 1e6);
    // The default 30 ms is stored as 30000; 500 matches one query's half second of doubt.
    r.uncertaintyMicros = static_cast<std::int64_t>(doubtMs * 1000);
    r.queries = 5;
    r.by = by;
    return r;
}

struct Case {
    const char* name;
    std::vector<SettingRecord> records;
    const char* text;
    // Zero means the case names no rate; the loop then only asks that the rate be less than twice
    // its spread.
    double secondsPerDay; // when the rate is told
    // Indices into records the estimate must set aside, in order: in the jump case, the 3600 s
    // setting and the 0.01 s one that follows it.
    std::vector<std::size_t> leftOut;
};

TEST(DriftEstimateTest, Cases) {
    const Case cases[] = {
        {"a steady loss",
         {setting(0, 0.4, By::User), setting(24, 1.8), setting(48, 1.81), setting(72, 1.79),
          setting(96, 1.8)},
         "This clock loses about 1.8 s a day, give or take 0.03 s",
         1.8,
         {}},
        {"a steady gain, settings at uneven hours",
         {setting(0, 0), setting(20, -2.1), setting(45, -2.6), setting(70, -2.5),
          setting(95, -2.6)},
         "This clock gains about 2.5 s a day, give or take 0.04 s",
         -2.5,
         {}},
        {"noise without drift",
         {setting(0, 0), setting(24, 0.12), setting(48, -0.09), setting(72, 0.05),
          setting(96, -0.11), setting(120, 0.02)},
         "There is not enough history yet to tell how this clock drifts",
         0,
         {}},
        {"a gap of several days, the offset grown with it",
         {setting(0, 0), setting(24, 1.2), setting(48, 1.19), setting(144, 4.82),
          setting(168, 1.2)},
         "This clock loses about 1.2 s a day, give or take 0.01 s",
         1.2,
         {}},
        {"a jump from another writer, and one clock set right by it just before",
         {setting(0, 0), setting(24, 1.8), setting(48, 3600), setting(72, 1.8), setting(96, 0.01),
          setting(120, 1.81), setting(144, 1.79)},
         "This clock loses about 1.8 s a day, give or take 0.03 s",
         1.8,
         {2, 4}},
        {"the user's settings start an interval but are no sample",
         {setting(0, 0), setting(24, 0.6), setting(30, 0.15, By::User), setting(48, 0.45),
          setting(72, 0.6), setting(96, 0.61)},
         "This clock loses about 0.6 s a day, give or take 0.03 s",
         0.6,
         {}},
        {"two daily settings are not enough",
         {setting(0, 0), setting(24, 1.8), setting(48, 1.8)},
         "There is not enough history yet to tell how this clock drifts",
         1.8,
         {}},
        {"three within a day and a half are not enough",
         {setting(0, 0), setting(12, 0.9), setting(24, 0.9), setting(36, 0.9)},
         "There is not enough history yet to tell how this clock drifts",
         1.8,
         {}},
        {"one query each: half a second of doubt hides a small drift",
         {setting(0, 0, By::Daily, 500), setting(24, 0.3, By::Daily, 500),
          setting(48, 0.2, By::Daily, 500), setting(72, 0.3, By::Daily, 500)},
         "There is not enough history yet to tell how this clock drifts",
         0.27,
         {}},
        {"a drift of hundredths, told from good settings",
         {setting(0, 0), setting(24, 0.04, By::Daily, 2), setting(48, 0.05, By::Daily, 2),
          setting(72, 0.04, By::Daily, 2), setting(96, 0.045, By::Daily, 2)},
         "This clock loses about 0.04 s a day, give or take less than 0.01 s",
         0.044,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DriftEstimate e = EstimateDrift(c.records, Start);
        EXPECT_EQ(DriftText(e), c.text);
        if (c.secondsPerDay != 0) {
            // A tolerance of 0.05 s a day, so "1.8" also passes for a fitted 1.79 or 1.82.
            EXPECT_NEAR(e.secondsPerDay, c.secondsPerDay, 0.05);
        } else {
            // With no rate named, a rate below twice its spread is the expectation, as in the
            // noise case.
            EXPECT_LT(std::abs(e.secondsPerDay), 2 * e.spreadSecondsPerDay);
        }
        EXPECT_EQ(e.leftOut, c.leftOut);
    }
}

TEST(DriftEstimateTest, OnlyTheChosenPeriodCounts) {
    std::vector<SettingRecord> records;
    // A month of losing 3 s a day, then a week of losing 1 s a day.
    for (int day = 0; day <= 30; ++day) {
        // Day 0 finds the clock right; each later day finds it 3 s slow, one day's loss since the
        // previous setting.
        records.push_back(setting(24 * day, day == 0 ? 0 : 3));
    }
    for (int day = 31; day <= 37; ++day) {
        records.push_back(setting(24 * day, 1));
    }
    const DriftEstimate all = EstimateDrift(records, Start);
    // There are 38 records, days 0 to 37; the expectation is that 37 land in used or leftOut, with
    // one in neither.
    EXPECT_EQ(all.used.size() + all.leftOut.size(), 37u);
    // Starting the period at day 31 keeps only the seven 1 s records, days 31 to 37, so the month
    // of 3 s a day cannot pull the rate.
    const DriftEstimate lastWeek = EstimateDrift(records, Start + 31 * 24 * Hour);
    EXPECT_EQ(DriftText(lastWeek), "This clock loses about 1.0 s a day, give or take 0.02 s");
    EXPECT_EQ(lastWeek.used.size(), 7u);
    EXPECT_EQ(lastWeek.spanMicros, 7 * 24 * Hour);
}

TEST(DriftEstimateTest, NothingToTellFromNothing) {
    // No records, then one: neither gives two points to measure a rate between.
    EXPECT_FALSE(EstimateDrift({}, 0).known);
    EXPECT_FALSE(EstimateDrift({setting(0, 1)}, 0).known);
    // Four settings at a steady 1 s a day are still not known, because every one is the user's.
    EXPECT_FALSE(EstimateDrift({setting(0, 0, By::User), setting(24, 1, By::User),
                                setting(48, 1, By::User), setting(72, 1, By::User)},
                               0)
                     .known)
        << "the user's settings alone";
}

TEST(DriftEstimateTest, TheSentenceRoundsAsTheDriftIsLargeAndGivesItsSpread) {
    const struct {
        double secondsPerDay;
        double spread;
        const char* text;
    } rows[] = {
        {1.84, 0.12, "This clock loses about 1.8 s a day, give or take 0.1 s"},
        {2.0, 0.1, "This clock loses about 2.0 s a day, give or take 0.1 s"},
        {-0.36, 0.05, "This clock gains about 0.4 s a day, give or take 0.05 s"},
        {0.072, 0.004, "This clock loses about 0.07 s a day, give or take less than 0.01 s"},
        {-0.004, 0.001, "This clock gains less than 0.01 s a day, give or take less than 0.01 s"},
        {12.6, 3.2, "This clock loses about 13 s a day, give or take 3.2 s"},
        {30.0, 12.4, "This clock loses about 30 s a day, give or take 12 s"},
    };
    for (const auto& row : rows) {
        // An estimate filled in by hand tests DriftText alone: 1.84 reads as 1.8, 12.6 as 13, and
        // a drift or spread below 0.01 reads as "less than 0.01".
        DriftEstimate e;
        e.known = true;
        e.secondsPerDay = row.secondsPerDay;
        e.spreadSecondsPerDay = row.spread;
        EXPECT_EQ(DriftText(e), row.text);
    }
}

} // namespace

} // namespace horavane
