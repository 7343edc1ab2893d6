#include "main/setting_log.h"
#include "main/time_texts.h"
#include "support/server_time.h"

#include <cmath>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace horavane {

namespace {

LocalTime local(int y, int mo, int d, int h, int mi, int s) {
    return {y, mo, d, h, mi, s, 0};
}

TEST(TimeTexts, ClockTextAndTodaysMark) {
    struct Case {
        LocalTime time;
        const char* text;
        const char* mark;
    };
    const Case cases[] = {
        {local(2000, 7, 16, 21, 5, 3), "07/16/2000   9:05:03 PM", "07/16/2000"},
        {local(2000, 1, 1, 0, 0, 0), "01/01/2000   12:00:00 AM", "01/01/2000"},
        {local(2000, 3, 10, 12, 0, 0), "03/10/2000   12:00:00 PM", "03/10/2000"},
        {local(2000, 12, 31, 13, 7, 9), "12/31/2000   1:07:09 PM", "12/31/2000"},
        {local(2000, 2, 29, 11, 59, 59), "02/29/2000   11:59:59 AM", "02/29/2000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClockText(c.time), c.text);
        EXPECT_EQ(TodayDayMark(c.time), c.mark);
    }
    // The 1st and the 11th are different days.
    EXPECT_NE(TodayDayMark(local(2026, 12, 1, 8, 0, 0)),
              TodayDayMark(local(2026, 12, 11, 8, 0, 0)));
}

TEST(TimeTexts, LastSetTextPieceByPiece) {
    const auto at = ServerTimeAt;
    EXPECT_EQ(LastSetText(at(2000, 7, 16, 21, 9, 33)), "Time last set on 07/16/2000 at 9:09:32 PM");
    EXPECT_EQ(LastSetText(at(2000, 1, 5, 0, 5, 9)), "Time last set on 01/05/2000 at 12:05:08 AM");
    EXPECT_EQ(LastSetText(at(2026, 12, 16, 12, 30, 45)),
              "Time last set on 12/16/2026 at 12:30:44 PM");
    EXPECT_EQ(LastSetText(at(2026, 12, 16, 11, 59, 0)),
              "Time last set on 12/16/2026 at 11:59:00 AM");
}

TEST(TimeTexts, LastSetDayMarkIsTheWholeDate) {
    struct Case {
        const char* lastSet;
        const char* mark;
    };
    const Case cases[] = {
        {"Time last set on 07/16/2000 at 9:09:32 PM", "07/16/2000"},
        {"Time last set on 12/01/2026 at 8:00:00 AM", "12/01/2026"},
        {"Time last set on 12/11/2026 at 8:00:00 AM", "12/11/2026"},
        {"The time has not been set", ""},
        {"Time last set on 00/00/0000 at 00:00:00 PM", "00/00/0000"},
        {"Time last set on 7/16/2000 at 9:09:32 PM", ""},
        {"Time last set on ", ""},
        {"", ""},
        {"garbage that is long enough to hold a date", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LastSetDayMark(c.lastSet), c.mark) << c.lastSet;
    }
}

// Told only as far as the setting knows it: tenths only when less than
// 0.05 s is unknown.
TEST(TimeTexts, ClockOffsetAsFarAsItIsKnown) {
    struct Case {
        std::int64_t offset;
        std::int64_t uncertainty;
        const char* text;
    };
    const Case cases[] = {
        // A refinement that knows the offset to a few hundredths.
        {5000000, 20000, "The clock was 5.0 s slow before this setting"},
        {-3000000, 20000, "The clock was 3.0 s fast before this setting"},
        {400000, 49999, "The clock was 0.4 s slow before this setting"},
        {49999, 30000, "The clock was right to a tenth of a second"},
        {-49999, 30000, "The clock was right to a tenth of a second"},
        {50000, 30000, "The clock was 0.1 s slow before this setting"},
        {-1250000, 30000, "The clock was 1.3 s fast before this setting"},
        {-12345678, 16000, "The clock was 12.3 s fast before this setting"},
        {0, 0, "The clock was right to a tenth of a second"},
        // One query: half a second unknown. A clock that was right, whatever
        // the reply's phase made of it.
        {400000, 502000, "The clock was right to within half a second"},
        {-420000, 502000, "The clock was right to within half a second"},
        {0, 500000, "The clock was right to within half a second"},
        {502000, 502000, "The clock was right to within half a second"},
        {-3000000, 502000, "The clock was about 3 s fast before this setting"},
        {3400000, 502000, "The clock was about 3 s slow before this setting"},
        {-3600000, 502000, "The clock was about 4 s fast before this setting"},
        {700000, 502000, "The clock was about 1 s slow before this setting"},
        {-86400000000LL, 650000, "The clock was about 86400 s fast before this setting"},
        // In between: what is known, in tenths, but no tenths of the offset.
        {40000, 50000, "The clock was right to within 0.1 s"},
        {-150000, 160000, "The clock was right to within 0.2 s"},
        {300000, 160000, "The clock was less than a second slow before this setting"},
        {-2600000, 760000, "The clock was about 3 s fast before this setting"},
        // Whole seconds the replies rule out: the tenths instead.
        {-2300000, 160000, "The clock was 2.3 s fast before this setting"},
        {-550000, 400000, "The clock was 0.6 s fast before this setting"},
        {1000000, 1300000, "The clock was right to within 1.3 s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClockOffsetText(c.offset, c.uncertainty), c.text)
            << c.offset << " +/- " << c.uncertainty;
    }
}

TEST(TimeTexts, QueryResultLine) {
    struct Case {
        std::int64_t offset;
        std::int64_t uncertainty;
        const char* text;
    };
    const Case cases[] = {
        {400000, 502000, "time.nist.gov: this clock is 0.4 s slow, known to within 0.5 s"},
        {-1250000, 502000, "time.nist.gov: this clock is 1.3 s fast, known to within 0.5 s"},
        {30000, 502000, "time.nist.gov: this clock agrees with the server to within 0.5 s"},
        {-49999, 650000, "time.nist.gov: this clock agrees with the server to within 0.7 s"},
        {0, 20000, "time.nist.gov: this clock agrees with the server to within 0.1 s"},
        {-7200000000LL, 500000,
         "time.nist.gov: this clock is 7200.0 s fast, known to within 0.5 s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QueryResultText("time.nist.gov", c.offset, c.uncertainty), c.text)
            << c.offset << " +/- " << c.uncertainty;
    }
}

// How far a step would move the clock: the two largest units that tell it,
// whole, the rest left out.
TEST(TimeTexts, HowFarTheClockIs) {
    constexpr std::int64_t S = 1000000;
    const struct {
        std::int64_t offset;
        const char* text;
    } cases[] = {
        {(2 * 86400 + 3 * 3600) * S, "2 days 3 hours slow"},
        {-(2 * 86400 + 3 * 3600 + 59 * 60) * S, "2 days 3 hours fast"},
        {-1001 * S - 999999, "16 minutes 41 seconds fast"},
        {600 * S, "10 minutes slow"},
        {(86400 + 3600 + 60) * S, "1 day 1 hour slow"},
        {(2 * 86400 + 5 * 60) * S, "2 days slow"},
        {3599 * S, "59 minutes 59 seconds slow"},
        {-(26 * 31557600LL + 86400) * S, "26 years 1 day fast"},
        {20 * 31557600LL * S, "20 years slow"},
        {1 * S, "1 second slow"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClockStepText(c.offset), c.text) << c.offset;
    }
    EXPECT_EQ(DurationText(-(2 * 86400 + 3 * 3600) * S), "2 days 3 hours");
}

TEST(TimeTexts, TheTimeAServerGave) {
    EXPECT_EQ(ServerTimeText(ServerTimeAt(2000, 7, 16, 21, 9, 33)), "07/16/2000 9:09:33 PM");
    EXPECT_EQ(ServerTimeText(ServerTimeAt(2026, 1, 5, 0, 5, 9)), "01/05/2026 12:05:09 AM");
}

// Across offsets and what is known of them, every figure a text names for
// the offset lies in the range the replies prove, [offset - uncertainty,
// offset + uncertainty], read to the precision it is written in (half its
// last digit; "about" whole seconds get no such leeway): the tool tip, the
// --query line and the log line of a setting alike.
TEST(TimeTexts, NoTextNamesAFigureOutsideTheProvenRange) {
    const std::regex figure(R"((about )?(\d+)(\.(\d+))? s (slow|fast))");
    for (std::int64_t offset = -3000000; offset <= 3000000; offset += 37000) {
        for (const std::int64_t uncertainty : {1000, 20000, 49999, 160000, 450000, 502000}) {
            for (const std::string& text : {ClockOffsetText(offset, uncertainty),
                                            QueryResultText("time.test", offset, uncertainty),
                                            ClockSetText(offset, uncertainty)}) {
                std::smatch m;
                if (!std::regex_search(text, m, figure)) {
                    continue; // names no offset, only how far it is known
                }
                const std::string decimals = m[4].str();
                double named = std::stod(m[2].str() + (decimals.empty() ? "" : "." + decimals));
                double leeway =
                    decimals.empty() ? 0.0 : 0.5 * std::pow(10.0, -double(decimals.size()));
                if (m[5] == "fast") {
                    named = -named;
                }
                // The clock slow: the server's time ahead, the offset positive.
                const double off = static_cast<double>(offset) / 1e6;
                const double known = static_cast<double>(uncertainty) / 1e6;
                EXPECT_LE(std::abs(named - off), known + leeway + 1e-9)
                    << text << " for " << offset << " +/- " << uncertainty;
            }
        }
    }
}

// The log line of a setting says what is known, as the texts do.
TEST(SettingLog, TheOffsetWithWhatIsKnownOfIt) {
    struct Case {
        std::int64_t offset;
        std::int64_t uncertainty;
        const char* text;
    };
    const Case cases[] = {
        {386000, 502000, "The clock was set: it was 0.39 s slow, known to within 0.50 s"},
        {-6312000, 8000, "The clock was set: it was 6.31 s fast, known to within 0.01 s"},
        {4000, 502000, "The clock was set: it was right to within 0.50 s"},
        {0, 0, "The clock was set: it was right to within 0.01 s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClockSetText(c.offset, c.uncertainty), c.text) << c.offset;
    }
}

} // namespace

} // namespace horavane
