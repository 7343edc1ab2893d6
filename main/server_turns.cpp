/*
 * Keeps each server's next allowed query moment per host key, in this copy's map and, when a
 * folder is given, in a stamp file per host that every copy opens under an exclusive lock. Both
 * claim and ended go through record, which reads the stamp, takes the later of it and the map, and
 * writes the moved moment back before the lock is released. Stamps hold microseconds on the
 * monotonic clock as decimal text. When a stamp cannot be opened or written, record sets the
 * problem text and the turn still moves in the map.
 */
#include "main/server_turns.h"

#include "platform/runtime_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace horavane {

namespace {

using std::chrono::microseconds;

// Microseconds since the clock's epoch, the unit written into stamps; pointAt turns them back.
std::int64_t micros(ServerTurns::TimePoint t) {
    return std::chrono::duration_cast<microseconds>(t.time_since_epoch()).count();
}

ServerTurns::TimePoint pointAt(std::int64_t us) {
    return ServerTurns::TimePoint(
        std::chrono::duration_cast<ServerTurns::TimePoint::duration>(microseconds(us)));
}

// The bytes a stamp name may keep as they are; no upper-case letter is listed because key has
// already lowered them.
bool readable(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':';
}

// Holds a stamp open and locked for one read and write.
class LockedStamp {
public:
    // O_NOFOLLOW makes the open fail when the path is a symbolic link, and a new stamp is readable
    // only by its owner. flock waits until another copy's lock is gone; on either failure errno is
    // kept and the descriptor stays -1.
    explicit LockedStamp(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            m_error = errno;
            ::close(m_fd);
            m_fd = -1;
        } else if (m_fd < 0) {
            m_error = errno;
        }
    }
    ~LockedStamp() {
        if (m_fd >= 0) {
            ::close(m_fd); // releases the lock
        }
    }
    LockedStamp(const LockedStamp&) = delete;
    LockedStamp& operator=(const LockedStamp&) = delete;

    bool open() const { return m_fd >= 0; }
    int error() const { return m_error; }

    // The moment it holds; false when it holds none (new, or not ours).
    bool read(std::int64_t& us) const {
        char text[32] = {};
        const ssize_t n = ::pread(m_fd, text, sizeof text - 1, 0);
        if (n <= 0) {
            return false;
        }
        std::int64_t value = 0;
        ssize_t i = 0;
        // At most 18 digits fit an int64 whatever they are; a 19th digit ends the loop on a digit,
        // which the next test refuses, as it refuses a sign, a space or any byte but a newline
        // after the digits.
        for (; i < n && text[i] >= '0' && text[i] <= '9' && i < 18; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        if (i == 0 || (i < n && text[i] != '\n')) {
            return false;
        }
        us = value;
        return true;
    }
    bool write(std::int64_t us) {
        const std::string line = std::to_string(us) + "\n";
        // Truncating first leaves no bytes of a longer earlier stamp behind the new one; a short
        // write counts as a failure.
        if (::ftruncate(m_fd, 0) != 0 ||
            ::pwrite(m_fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
            m_error = errno;
            return false;
        }
        return true;
    }

private:
    int m_fd;
    int m_error = 0;
};

} // namespace

ServerTurns::ServerTurns(MonotonicClock& monotonic, std::chrono::milliseconds turn,
                         std::string folder)
    : m_monotonic(monotonic), m_turn(turn), m_folder(std::move(folder)) {}

std::string ServerTurns::DefaultFolder() {
    return RuntimeFolder();
}

// Only ASCII letters are lowered, so "Time.NIST.gov" and "time.nist.gov" share one turn, while
// other bytes stay as they are.
std::string ServerTurns::key(const std::string& host) {
    std::string lower = host;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

std::string ServerTurns::stampPath(const std::string& host) const {
    const std::string name = key(host);
    bool plain = !name.empty() && name.size() <= 200;
    for (const char c : name) {
        plain = plain && readable(c);
    }
    // A name of 1 to 200 readable characters names its stamp directly; an empty or longer one, or
    // one with any other byte, is hashed to 16 zero-padded hex digits.
    if (plain) {
        return m_folder + "/horavane-turn-" + name;
    }
    // Any other name by a hash of its bytes (FNV-1a): no slash, no control
    // character and no length the file system refuses reaches the path.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return m_folder + "/horavane-turn-" + hex;
}

ServerTurns::TimePoint ServerTurns::record(const std::string& host, TimePoint next,
                                           bool onlyIfFree) {
    const TimePoint now = m_monotonic.now();
    const std::string name = key(host);
    // With no turn known yet the map gives the clock's epoch, which is never ahead of now.
    TimePoint known = m_next.count(name) != 0 ? m_next[name] : TimePoint{};
    m_problem.clear();
    std::unique_ptr<LockedStamp> stamp;
    if (!m_folder.empty()) {
        stamp = std::make_unique<LockedStamp>(stampPath(host));
        std::int64_t us = 0;
        if (!stamp->open()) {
            m_problem = "cannot use " + stampPath(host) + ": " + std::strerror(stamp->error());
            stamp.reset();
        } else if (stamp->read(us)) {
            // A stamp from before a restart of the machine's monotonic clock
            // may lie far ahead: no turn is longer than one turn from now.
            // (Compared in microseconds: a moment that far ahead would not
            // fit the clock's own unit.)
            known = std::max(known, pointAt(std::min(us, micros(now + m_turn))));
        }
    }
    // The stamp object lives until the function returns, so the lock covers the read, this test
    // and the write: two copies cannot both find the turn free.
    if (onlyIfFree && known > now) {
        return known;
    }
    // A turn never moves backwards: ended keeps a later turn another copy has recorded.
    const TimePoint moved = std::max(known, next);
    m_next[name] = moved;
    if (stamp && !stamp->write(micros(moved))) {
        m_problem = "cannot write " + stampPath(host) + ": " + std::strerror(stamp->error());
    }
    return onlyIfFree ? now : moved;
}

ServerTurns::TimePoint ServerTurns::claim(const std::string& host) {
    // The next turn is a turn after this start, so a second claim right after it gets that moment
    // back and waits.
    return record(host, m_monotonic.now() + m_turn, true);
}

void ServerTurns::ended(const std::string& host) {
    (void)record(host, m_monotonic.now() + m_turn, false);
}

} // namespace horavane
