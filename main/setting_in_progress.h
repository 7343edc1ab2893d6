#pragma once

#include <functional>

namespace horavane {

// One setting of the clock, from its first query to the write: the user's
// own ("Set The Time") or the daily mode's, with its refinement. A daily
// setting runs for many seconds, unattended, while the user goes on using
// the program; what the user chooses meanwhile decides whether it may still
// write:
// - suspending automatic setting, or choosing "Only when asked", cancels it:
//   it asks nothing more and writes nothing;
// - "Set The Time" takes it over: it stops refining and writes its best
//   estimate so far, as the user's setting.
// A setting of the user's own is neither cancelled nor taken over.
class SettingInProgress {
public:
    enum class Origin { User, Daily };

    explicit SettingInProgress(Origin origin) : m_origin(origin) {}
    SettingInProgress(const SettingInProgress&) = delete;
    SettingInProgress& operator=(const SettingInProgress&) = delete;

    Origin origin() const { return m_origin; }
    bool cancelled() const { return m_cancelled; }
    // It may ask the server again.
    bool refining() const { return !m_cancelled && !m_takenOver; }

    // Ends what the setting waits for at the moment (a pause between
    // queries, or a query); `keepQuery` asks it to let a query that would
    // give its first reply run on. Set by the one who runs the setting.
    std::function<void(bool keepQuery)> interrupt;

    // Automatic setting was suspended, or "Only when asked" chosen. Returns
    // whether this setting was the daily mode's and is now cancelled.
    bool cancel() {
        if (m_origin != Origin::Daily || m_cancelled) {
            return false;
        }
        m_cancelled = true;
        if (interrupt) {
            interrupt(false);
        }
        return true;
    }

    // "Set The Time" while this setting runs. Returns whether the setting
    // was the daily mode's and is now the user's, writing what it knows.
    bool takeOver() {
        if (m_origin != Origin::Daily || m_cancelled) {
            return false;
        }
        m_origin = Origin::User;
        m_takenOver = true;
        if (interrupt) {
            interrupt(true);
        }
        return true;
    }

private:
    Origin m_origin;
    bool m_cancelled = false;
    bool m_takenOver = false;
};

} // namespace horavane
