#include "main/time_texts.h"
#include "support/server_time.h"

#include <gtest/gtest.h>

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

TEST(TimeTexts, ClockOffsetToATenth) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {5000000, "The clock was 5.0 s slow before this setting"},
        {-3000000, "The clock was 3.0 s fast before this setting"},
        {400000, "The clock was 0.4 s slow before this setting"},
        {49999, "The clock was right to a tenth of a second"},
        {-49999, "The clock was right to a tenth of a second"},
        {50000, "The clock was 0.1 s slow before this setting"},
        {-1250000, "The clock was 1.3 s fast before this setting"},
        {-12345678, "The clock was 12.3 s fast before this setting"},
        {0, "The clock was right to a tenth of a second"},
    };
    for (const auto& [offset, text] : cases) {
        EXPECT_EQ(ClockOffsetText(offset), text) << offset;
    }
}

} // namespace

} // namespace horavane
