#include "net/server_turns.h"

#include "platform/errors.h"
#include "platform/runtime_folder.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace horavane {

namespace {

using std::chrono::microseconds;

std::int64_t micros(ServerTurns::Moment t) {
    return std::chrono::duration_cast<microseconds>(t.time_since_epoch()).count();
}

ServerTurns::Moment momentAt(std::int64_t us) {
    return ServerTurns::Moment(
        std::chrono::duration_cast<ServerTurns::Moment::duration>(microseconds(us)));
}

bool readable(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':';
}

// A stamp held open and locked for one read, or one read and write. It is
// opened without following a link, and only a plain file with one name is
// used: a stamp written through a hard link would write another file.
// The lock is never waited for here: a copy that holds it may be stopped.
class LockedStamp {
public:
    LockedStamp(const std::string& path, bool write) {
        m_fd = write ? ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                              0600)
                     : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) {
            m_error = errno;
        } else if (!S_ISREG(st.st_mode)) {
            m_refusal = "it is not a plain file";
        } else if (st.st_nlink > 1) {
            m_refusal = "it has more than one hard link";
        } else if (::flock(m_fd, (write ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            m_error = errno;
        }
        if (m_error != 0 || !m_refusal.empty()) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~LockedStamp() {
        if (m_fd >= 0) {
            ::close(m_fd); // releases the lock
        }
    }
    LockedStamp(const LockedStamp&) = delete;
    LockedStamp& operator=(const LockedStamp&) = delete;

    // Another process holds the lock.
    bool heldElsewhere() const { return m_error == EWOULDBLOCK; }
    bool missing() const { return m_error == ENOENT; }
    // Why it could not be used.
    std::string reason() const {
        return m_refusal.empty() ? std::string(std::strerror(m_error)) : m_refusal;
    }

    bool open() const { return m_fd >= 0; }

    // The moment it holds: up to 18 digits and a line feed. False for none
    // (a new file, or one that is not ours).
    bool read(std::int64_t& us) const {
        char text[32] = {};
        const ssize_t n = ::pread(m_fd, text, sizeof text - 1, 0);
        if (n <= 0) {
            return false;
        }
        std::int64_t value = 0;
        ssize_t i = 0;
        for (; i < n && i < 18 && text[i] >= '0' && text[i] <= '9'; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        if (i == 0 || i == n || text[i] != '\n') {
            return false;
        }
        us = value;
        return true;
    }
    bool write(std::int64_t us) {
        const std::string line = std::to_string(us) + "\n";
        if (::ftruncate(m_fd, 0) != 0 ||
            ::pwrite(m_fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
            m_error = errno;
            return false;
        }
        return true;
    }

private:
    int m_fd = -1;
    int m_error = 0;
    std::string m_refusal;
};

} // namespace

ServerTurns::ServerTurns(MonotonicClock& clock, std::chrono::milliseconds interval,
                         std::string folder)
    : m_clock(clock), m_interval(interval), m_folder(std::move(folder)) {}

std::string ServerTurns::DefaultFolder() {
    return RuntimeFolder();
}

std::string ServerTurns::NameKey(const std::string& host) {
    std::string key = host;
    if (key.size() >= 2 && key.front() == '[' && key.back() == ']') {
        key = key.substr(1, key.size() - 2);
    }
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

std::string ServerTurns::stampPath(const std::string& host) const {
    return pathFor(NamePrefix, NameKey(host));
}

std::string ServerTurns::stampPath(const HostAddress& address) const {
    return pathFor(AddressPrefix, address.text());
}

std::string ServerTurns::pathFor(const char* prefix, const std::string& key) const {
    bool plain = !key.empty() && key.size() <= 200;
    for (const char c : key) {
        plain = plain && readable(c);
    }
    if (plain) {
        return m_folder + "/" + prefix + key;
    }
    // Any other name by a hash of its bytes (FNV-1a): no slash, no control
    // character and no length the file system refuses reaches the path.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : key) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return m_folder + "/" + prefix + hex;
}

const char* ServerTurns::prefixOf(const std::map<std::string, Moment>& ended) const {
    return &ended == &m_names ? NamePrefix : AddressPrefix;
}

ServerTurns::Moment ServerTurns::turnAfter(const std::map<std::string, Moment>& ended,
                                           const std::string& key) const {
    const auto it = ended.find(key);
    return it == ended.end() ? Moment{} : it->second + m_interval;
}

bool ServerTurns::believable(std::int64_t stampUs, Moment now) const {
    // Every copy stamps the end of its turn, at most one interval from its
    // own now on the machine's one monotonic clock: a stamp farther ahead
    // was left from before the machine restarted (a runtime folder that
    // outlived it) or was not written by a copy, and keeps no one waiting.
    // (Compared in microseconds: a moment that far ahead would not fit the
    // clock's own unit.)
    return stampUs <= micros(now + m_interval);
}

ServerTurns::Moment ServerTurns::turnOf(const std::map<std::string, Moment>& ended,
                                        const std::string& key) const {
    Moment turn = turnAfter(ended, key);
    if (m_folder.empty()) {
        return turn;
    }
    const std::string path = pathFor(prefixOf(ended), key);
    const LockedStamp stamp(path, false);
    std::int64_t us = 0;
    if (!stamp.open()) {
        // A stamp held locked is being moved by another copy: the wait for
        // the turn asks again.
        if (!stamp.missing() && !stamp.heldElsewhere()) {
            m_problem = "cannot read " + path + ": " + stamp.reason();
        }
        return turn;
    }
    if (stamp.read(us) && believable(us, m_clock.now())) {
        turn = std::max(turn, momentAt(us));
    }
    return turn;
}

std::optional<ServerTurns::Moment> ServerTurns::claim(const std::map<std::string, Moment>& ended,
                                                      const std::string& key, Moment waited) {
    const Moment now = m_clock.now();
    const Moment by = std::max(now, waited);
    Moment turn = turnAfter(ended, key);
    m_problem.clear();
    if (m_folder.empty()) {
        return turn <= by ? now : turn;
    }
    const std::string path = pathFor(prefixOf(ended), key);
    LockedStamp stamp(path, true);
    if (stamp.heldElsewhere()) {
        m_lockedStamp = path;
        return std::nullopt;
    }
    if (!stamp.open()) {
        m_problem = "cannot use " + path + ": " + stamp.reason();
        return turn <= by ? now : turn;
    }
    std::int64_t us = 0;
    if (stamp.read(us) && believable(us, now)) {
        turn = std::max(turn, momentAt(us));
    }
    if (turn > by) {
        return turn;
    }
    if (!stamp.write(micros(by + m_interval))) {
        m_problem = "cannot write " + path + ": " + stamp.reason();
    }
    return now;
}

void ServerTurns::stampAtLeast(const char* prefix, const std::string& key, Moment next) {
    if (m_folder.empty()) {
        return;
    }
    const std::string path = pathFor(prefix, key);
    LockedStamp stamp(path, true);
    if (!stamp.open()) {
        // Not waited for: the end of a query cannot wait for a copy that may
        // be stopped. This copy's own turns still hold it back.
        m_problem = "cannot use " + path + ": " + stamp.reason();
        return;
    }
    std::int64_t us = 0;
    std::int64_t moment = micros(next);
    if (stamp.read(us) && believable(us, m_clock.now())) {
        moment = std::max(moment, us);
    }
    if (!stamp.write(moment)) {
        m_problem = "cannot write " + path + ": " + stamp.reason();
    }
}

ServerTurns::Moment ServerTurns::NameTurn(const std::string& host) const {
    return turnOf(m_names, NameKey(host));
}

ServerTurns::Moment ServerTurns::AddressTurn(const HostAddress& address) const {
    return turnOf(m_addresses, address.text());
}

WaitEnd ServerTurns::WaitForName(const std::string& host) {
    return waitForTurn(m_names, NameKey(host));
}

WaitEnd ServerTurns::WaitForAddress(const HostAddress& address) {
    return waitForTurn(m_addresses, address.text());
}

std::string ServerTurns::TurnNotKept(const std::string& problem) {
    return "The 4-second turn of the server cannot be kept: " + problem;
}

std::optional<ServerTurns::Moment>
ServerTurns::claimOrRefuse(const std::map<std::string, Moment>& ended, const std::string& key,
                           Moment waited) {
    const std::optional<Moment> turn = claim(ended, key, waited);
    if (turn && m_stampsRequired && !m_problem.empty()) {
        throw Exception(TurnNotKept(m_problem));
    }
    return turn;
}

WaitEnd ServerTurns::waitForTurn(const std::map<std::string, Moment>& ended,
                                 const std::string& key) {
    // Another copy may take the turn while this one waits for it: the turn
    // is asked for again once it has come, a bounded number of times. A
    // stamp another copy holds locked is asked for again every LockRetry,
    // for one turn at most: a copy stopped while it held the lock must not
    // hold this one without end. The retries are counted too, so a clock
    // that does not move cannot keep it asking.
    Moment waited{};
    std::optional<Moment> lockedSince;
    int lockedTries = 0;
    const int mostLockedTries = static_cast<int>(m_interval / LockRetry) + 1;
    for (int round = 0; round < 100;) {
        const std::optional<Moment> turn = claimOrRefuse(ended, key, waited);
        const Moment now = m_clock.now();
        if (!turn) {
            if (!lockedSince) {
                lockedSince = now;
            }
            if (now - *lockedSince >= m_interval || ++lockedTries > mostLockedTries) {
                throw Exception(TurnNotKept("another program has held " + m_lockedStamp +
                                            " locked for a whole turn; the query was not sent"));
            }
            const WaitEnd end =
                waitUntil(now + std::chrono::duration_cast<Moment::duration>(LockRetry));
            if (end != WaitEnd::Done) {
                return end;
            }
            continue;
        }
        lockedSince.reset();
        if (*turn <= std::max(now, waited)) {
            return WaitEnd::Done;
        }
        const WaitEnd end = waitUntil(*turn);
        if (end != WaitEnd::Done) {
            return end;
        }
        waited = *turn;
        ++round;
    }
    return WaitEnd::Refused;
}

ServerTurns::Moment ServerTurns::TakeAddressTurn(const HostAddress& address) {
    const std::optional<Moment> turn = claimOrRefuse(m_addresses, address.text(), Moment{});
    // Held locked by another copy this very moment: asked again shortly.
    return turn ? *turn : m_clock.now() + std::chrono::duration_cast<Moment::duration>(LockRetry);
}

void ServerTurns::Ended(const std::vector<std::string>& hosts,
                        const std::vector<HostAddress>& tried) {
    const Moment now = m_clock.now();
    for (const std::string& host : hosts) {
        m_names[NameKey(host)] = now;
        stampAtLeast(NamePrefix, NameKey(host), now + m_interval);
    }
    for (const HostAddress& address : tried) {
        m_addresses[address.text()] = now;
        stampAtLeast(AddressPrefix, address.text(), now + m_interval);
    }
}

WaitEnd ServerTurns::waitUntil(Moment moment) {
    if (m_clock.now() >= moment) {
        return WaitEnd::Done;
    }
    if (m_wait) {
        return m_wait(moment);
    }
    // One wait of the time left, blocking in the event loop; a loop ended
    // from outside ends it early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - m_clock.now()).count();
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setSingleShot(true);
    bool ticked = false;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&loop, &ticked] {
        ticked = true;
        loop.quit();
    });
    tick.start(static_cast<int>(std::clamp<long long>(left, 1, std::numeric_limits<int>::max())));
    loop.exec();
    return ticked ? WaitEnd::Done : WaitEnd::Abandoned;
}

} // namespace horavane
