#pragma once

#include "main/scheduler_rules.h"

#include <string>

namespace horavane {

// What a look of the daily timer decided, as the one line the log keeps of
// it: the decision, the network address it went by, when the next look
// comes.
std::string DailyLookText(const SchedulerStep& step);

// Writes that line (horavane.daily): at info level, but a look in the "Only
// when asked" mode, which decides nothing, only as debug detail.
void LogDailyLook(const SchedulerStep& step);

// How long until the next look, in words: "15 minutes", "1 hour".
std::string IntervalText(int ms);

} // namespace horavane
