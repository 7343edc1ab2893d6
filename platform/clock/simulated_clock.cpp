/*
 * Keeps a simulated clock as the real time plus a microsecond offset stored in a one-line file.
 * NowMicros reads and parses the file on each call through readOffset and parseOffset. It
 * remembers the last good offset in m_lastOffset and the last damage it raised in m_reported.
 * SetTime writes a temporary file and renames it over the old one. Descriptor closes file
 * descriptors on every way out, including thrown exceptions.
 */
#include "platform/clock/simulated_clock.h"

#include "platform/errors.h"
#include "platform/int_text.h"
#include "platform/runtime_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace horavane {

namespace {

// One line of at most 20 digits and a sign; anything longer is not ours.
constexpr std::size_t MostBytes = 64;

std::string errnoText(int error) {
    return std::strerror(error);
}

// Closes a descriptor however the step that uses it ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Hands the descriptor over so that close can be called and its result checked; the destructor
    // then skips it.
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// "-1500000" with an optional line feed: the offset, or false.
bool parseOffset(const std::string& text, std::int64_t& offset) {
    std::string line = text;
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    const bool hasSign = !line.empty() && (line[0] == '-' || line[0] == '+');
    const bool negative = hasSign && line[0] == '-';
    std::size_t i = hasSign ? 1 : 0;
    // At most 18 digits: 999999999999999999 is below the int64 maximum, so value * 10 + digit
    // cannot overflow.
    if (i == line.size() || line.size() - i > 18) {
        return false; // empty, or beyond any offset a clock can take
    }
    std::int64_t value = 0;
    for (; i < line.size(); ++i) {
        if (line[i] < '0' || line[i] > '9') {
            return false;
        }
        value = value * 10 + (line[i] - '0');
    }
    // Example: "-1500000\n" gives -1500000, one and a half seconds behind the real time. A lone
    // sign or an empty line fails.
    offset = negative ? -value : value;
    return true;
}

} // namespace

SimulatedClock::SimulatedClock(std::string file) : m_file(std::move(file)) {}

std::string SimulatedClock::DefaultFile() {
    const std::string folder = RuntimeFolder();
    // An empty name tells readOffset and SetTime to keep the offset in memory only.
    return folder.empty() ? std::string() : folder + "/" + SimulatedClockFileName;
}

std::int64_t SimulatedClock::NowMicros() {
    const std::int64_t real = RealTimeMicros();
    std::string damage;
    std::int64_t offset = 0;
    try {
        offset = readOffset();
        // The sum is checked against the current real time, not the offset alone.
        if (!ClockCanHold(real + offset)) {
            damage = "The simulated clock's file " + VisibleText(m_file) + " holds an offset of " +
                     IntToStr(offset) + " microseconds, which no clock can take";
        }
    } catch (const Exception& e) {
        damage = e.message();
    }
    if (damage.empty()) {
        // A good read clears m_reported, so a later damage is raised again even if its text is the
        // same.
        m_reported.clear();
        m_lastOffset = offset;
        return real + offset;
    }
    // A damage different from the last one raised is thrown once. The same damage again falls
    // through to the last good offset, so a caller reading every second sees one error rather than
    // one per reading.
    if (damage != m_reported) {
        m_reported = damage;
        throw Exception(damage);
    }
    return real + m_lastOffset;
}

std::int64_t SimulatedClock::readOffset() {
    if (m_file.empty()) {
        return 0; // no runtime folder: the clock lives in this copy alone
    }
    const Descriptor fd(::open(m_file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        // A missing file means no offset, the same as a clock never set.
        if (errno == ENOENT) {
            return 0;
        }
        throw Exception("The simulated clock's file " + VisibleText(m_file) +
                        " cannot be read: " + errnoText(errno));
    }
    // One byte more than MostBytes is read, so a file that is too long shows up as got > MostBytes
    // without being read whole.
    std::string text(MostBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw Exception("The simulated clock's file " + VisibleText(m_file) +
                            " cannot be read: " + errnoText(errno));
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    std::int64_t offset = 0;
    if (got > MostBytes || !parseOffset(text, offset)) {
        // Quoted without the line feed that ends it, at most 40 bytes.
        std::string shown = text.substr(0, 40);
        if (!shown.empty() && shown.back() == '\n') {
            shown.pop_back();
        }
        throw Exception("The simulated clock's file " + VisibleText(m_file) + " is damaged: '" +
                        VisibleText(shown) + "' is not an offset in microseconds");
    }
    return offset;
}

WaitEnd SimulatedClock::SetTime(std::int64_t utcMicros) {
    // Refuses what the machine's clock refuses, so nothing passes here that
    // would fail for real.
    CheckSettable(utcMicros);
    // The offset is taken against the real time now. Each later reading adds the real time of that
    // moment, so the simulated clock runs on from utcMicros.
    const std::int64_t offset = utcMicros - RealTimeMicros();
    if (m_file.empty()) {
        m_lastOffset = offset;
        return WaitEnd::Done;
    }
    std::string temporary = m_file + ".XXXXXX";
    // mkostemp replaces XXXXXX in place and creates the file in the same folder as m_file, so the
    // rename below stays on one file system.
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        ThrowClockNotSet("cannot write " + VisibleText(m_file) + ": " + errnoText(errno));
    }
    const std::string line = IntToStr(offset) + "\n";
    const ssize_t written = ::write(fd.get(), line.data(), line.size());
    // errno is saved at once, before close or unlink can overwrite it.
    const int writeError = errno;
    if (written != static_cast<ssize_t>(line.size()) || ::close(fd.release()) != 0) {
        // A failed write reports its own error number, and otherwise the current errno is used.
        // When neither holds an error number, EIO is reported.
        const int error = written < 0 ? writeError : errno;
        ::unlink(temporary.c_str());
        ThrowClockNotSet("cannot write " + VisibleText(m_file) + ": " +
                         errnoText(error != 0 ? error : EIO));
    }
    // On each failure the temporary file is unlinked before raising, so none is left beside
    // m_file.
    if (::rename(temporary.c_str(), m_file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        ThrowClockNotSet("cannot write " + VisibleText(m_file) + ": " + errnoText(error));
    }
    m_lastOffset = offset;
    // Cleared so that damage found after this setting is raised again rather than skipped.
    m_reported.clear();
    return WaitEnd::Done;
}

} // namespace horavane
