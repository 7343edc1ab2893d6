#pragma once

#include "platform/clock/clock.h"

#include <cstdint>
#include <string>

namespace horavane {

// A clock of the machine's own, beside the real one: the machine's time
// plus an offset kept in a file, one line, the offset in microseconds as a
// signed decimal integer. The file is read at every reading and replaced at
// every setting, so every copy of the program, and any tool that reads the
// file, sees the same clock. No file means no offset. The machine's clock
// is never touched.
class SimulatedClock : public Clock {
public:
    explicit SimulatedClock(std::string file);

    // $XDG_RUNTIME_DIR/horavane-simulated-clock ("" without a runtime folder).
    static std::string DefaultFile();
    const std::string& file() const { return m_file; }

    // Raises Exception naming the file when it cannot be read or holds
    // something else than an offset the clock can take. The program reads
    // the clock every second: a damage is raised once, and until the file
    // reads well again the readings go on from the last offset read.
    std::int64_t NowMicros() override;
    // Replaces the file at once (a new file renamed over the old one), so
    // a reader never sees half an offset.
    WaitEnd SetTime(std::int64_t utcMicros) override;

private:
    std::int64_t readOffset();

    std::string m_file;
    std::int64_t m_lastOffset = 0;
    std::string m_reported; // the damage raised last, while it lasts
};

} // namespace horavane
