/*
 * Decides whether one server reply may step the clock, and words the question and the refusals
 * that follow from that decision. DecideStep works on the offset between the server's instant and
 * the clock. The text functions render that same offset through ClockStepText.
 */
#include "main/clock_step.h"

#include "main/time_texts.h"

namespace horavane {

StepDecision DecideStep(std::int64_t clockMicros, std::int64_t serverMicros,
                        std::int64_t buildDateMicros, bool someoneAsking) {
    // A positive step means the clock is slow. Both bounds are inclusive, so a step of exactly
    // 1000 s (1,000,000,000 µs) either way is made.
    const std::int64_t step = serverMicros - clockMicros;
    if (step <= StepLimitMicros && step >= -StepLimitMicros) {
        return StepDecision::Make;
    }
    // Nothing built on this program's source runs before it was written.
    if (clockMicros < buildDateMicros && serverMicros > buildDateMicros) {
        // Both tests must hold: a clock reading 1970 and a server after the build date steps at
        // any size. A server before the build date falls through.
        return StepDecision::Make;
    }
    return someoneAsking ? StepDecision::Ask : StepDecision::Refuse;
}

std::string StepQuestionText(const std::string& host, const ServerTime& given,
                             const std::string& zone, std::int64_t offsetMicros) {
    // The list shows two zones with a trailing blank.
    std::string name = zone;
    // Stripping the blanks keeps "Eastern " from printing as "Eastern , Eastern  time" in the
    // question.
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    return host + " gives the time as " + ServerTimeText(given) + ", " + name +
           " time. Your clock is " + ClockStepText(offsetMicros) + ". Set it?";
}

std::string StepRefusedText(std::int64_t offsetMicros) {
    return "the server says this clock is " + ClockStepText(offsetMicros) + "; not set without you";
}

std::string StepRefusedMessage(std::int64_t offsetMicros) {
    return "The server says this clock is " + ClockStepText(offsetMicros) +
           "; not set without you. To set it, open Horavane and press \"Set The Time\".";
}

} // namespace horavane
