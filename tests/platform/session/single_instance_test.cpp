#include "platform/session/single_instance.h"
#include "support/read_only.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace horavane {

namespace {

// The running copy, in a folder of its own, and what reached it.
class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstanceTest() : first(QStringLiteral("horavane"), folder.path()) {
        first.OnRequest = [this](const QByteArray& request) {
            requests.push_back(request);
        };
    }

    std::string socketPath() const { return folder.path().toStdString() + "/horavane.socket"; }

    // A peer of the test's own: a plain connection to the running copy.
    int connectPeer() const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = socketPath();
        std::copy(path.begin(), path.end(), address.sun_path);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Runs the event loop until `done`, at most 20 s.
    template <typename Done> bool runUntil(Done done) {
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return done();
    }

    // Whether the running copy has closed the peer's connection.
    static bool closedByCopy(int fd) {
        char c = 0;
        return ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
    }

    QTemporaryDir folder;
    SingleInstance first;
    std::vector<QByteArray> requests;
};

TEST_F(SingleInstanceTest, ALaterStartHandsOverItsRequestAndIsAnswered) {
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    EXPECT_TRUE(first.problem().isEmpty());
    std::atomic<int> answered{-1};
    std::atomic<int> role{-1};
    std::thread later([&] {
        SingleInstance second(QStringLiteral("horavane"), folder.path());
        role = static_cast<int>(second.claim());
        answered = second.sendToFirst("show") ? 1 : 0;
    });
    EXPECT_TRUE(runUntil([&] { return answered >= 0; }));
    later.join();
    EXPECT_EQ(role, static_cast<int>(SingleInstance::Role::Later));
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(requests, std::vector<QByteArray>{"show"});
}

// A later start that gives up before the answer must not take the running
// copy with it (SIGPIPE would end this very test process).
TEST_F(SingleInstanceTest, APeerThatClosesWithoutReadingLeavesTheCopyRunning) {
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    for (int round = 0; round < 2; ++round) {
        const int peer = connectPeer();
        ASSERT_GE(peer, 0);
        ASSERT_EQ(::send(peer, "show\n", 5, MSG_NOSIGNAL), 5);
        ::close(peer);
        EXPECT_TRUE(runUntil([&] { return requests.size() == static_cast<size_t>(round + 1); }));
    }
    EXPECT_EQ(requests, (std::vector<QByteArray>{"show", "show"}));
}

// A peer that sends its request a byte at a time: the window's loop keeps
// running between the bytes (a timer keeps ticking), and the whole request
// still arrives. The peer sends its next byte only after the timer has ticked
// again, so a copy that blocked on the peer would never see the request whole.
TEST_F(SingleInstanceTest, ASlowPeerDoesNotStopTheWindow) {
    first.setRequestTimeout(60000);
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    std::atomic<int> ticks{0};
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, [&] { ++ticks; });
    painter.start(10);
    const int peer = connectPeer();
    ASSERT_GE(peer, 0);
    std::atomic<bool> stop{false};
    std::thread slow([&] {
        for (const char c : std::string("show\n")) {
            const int until = ticks + 3;
            QDeadlineTimer deadline(10000);
            while (ticks < until && !stop && !deadline.hasExpired()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            (void)::send(peer, &c, 1, MSG_NOSIGNAL);
        }
    });
    const bool arrived = runUntil([&] { return !requests.empty(); });
    stop = true;
    slow.join();
    EXPECT_TRUE(arrived);
    EXPECT_EQ(requests, std::vector<QByteArray>{"show"});
    EXPECT_GE(ticks, 12);
    ::close(peer);
}

// A request that does not end in time, or is too long, is dropped unheard;
// the copy hears the next one.
TEST_F(SingleInstanceTest, AStalledOrOversizedRequestIsDroppedAndTheNextIsHeard) {
    first.setRequestTimeout(200);
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    const int stalled = connectPeer();
    ASSERT_GE(stalled, 0);
    ASSERT_EQ(::send(stalled, "sh", 2, MSG_NOSIGNAL), 2);
    const int oversized = connectPeer();
    ASSERT_GE(oversized, 0);
    const std::string junk(SingleInstance::MaxRequestBytes + 1, 'x');
    ASSERT_EQ(::send(oversized, junk.data(), junk.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(junk.size()));
    EXPECT_TRUE(runUntil([&] { return closedByCopy(stalled) && closedByCopy(oversized); }));
    ::close(stalled);
    ::close(oversized);
    EXPECT_TRUE(requests.empty());

    const int good = connectPeer();
    ASSERT_GE(good, 0);
    ASSERT_EQ(::send(good, "show\n", 5, MSG_NOSIGNAL), 5);
    EXPECT_TRUE(runUntil([&] { return !requests.empty(); }));
    char answer[4] = {};
    pollfd p{good, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    EXPECT_EQ(::recv(good, answer, 3, 0), 3);
    EXPECT_STREQ(answer, "ok\n");
    ::close(good);
    EXPECT_EQ(requests, std::vector<QByteArray>{"show"});
}

// A copy that does not answer (stopped: its loop never runs here), with its
// queue of connections full or not: the later start gives up within its time
// and says so, instead of waiting for ever.
TEST_F(SingleInstanceTest, ACopyThatDoesNotAnswerIsReportedWithinTheBound) {
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    SingleInstance second(QStringLiteral("horavane"), folder.path());
    ASSERT_EQ(second.claim(), SingleInstance::Role::Later);
    EXPECT_FALSE(second.sendToFirst("show", 300));

    std::vector<int> queue;
    for (int fd = connectPeer(); fd >= 0 && queue.size() < 100; fd = connectPeer()) {
        queue.push_back(fd);
    }
    ASSERT_LT(queue.size(), 100U) << "the queue never filled";
    EXPECT_FALSE(second.sendToFirst("show", 300));
    for (const int fd : queue) {
        ::close(fd);
    }
    EXPECT_TRUE(requests.empty());
}

// A copy that ended without a word (a crash, a kill) leaves its lock file
// behind: the next start takes it. So does a copy of an older build, which
// locked through Qt's lock file; while that one runs, it holds the lock.
TEST(SingleInstance, ALockIsHeldWhileItsCopyRunsAndTakenOnceItIsGone) {
    QTemporaryDir folder;
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t older = ::fork();
    if (older == 0) {
        QLockFile lock(folder.path() + QStringLiteral("/horavane.lock"));
        const char locked = lock.tryLock(0) ? 'y' : 'n';
        (void)!::write(fromChild[1], &locked, 1);
        char end = 0;
        (void)!::read(toChild[0], &end, 1);
        ::_exit(0); // as a crash would: the lock file stays
    }
    char locked = 0;
    ASSERT_EQ(::read(fromChild[0], &locked, 1), 1);
    ASSERT_EQ(locked, 'y');
    {
        SingleInstance later(QStringLiteral("horavane"), folder.path());
        EXPECT_EQ(later.claim(), SingleInstance::Role::Later);
    }
    (void)!::write(toChild[1], "x", 1);
    int status = -1;
    ASSERT_EQ(::waitpid(older, &status, 0), older);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) {
        ::close(fd);
    }
    ASSERT_TRUE(QFile::exists(folder.path() + QStringLiteral("/horavane.lock")));
    for (int start = 0; start < 2; ++start) {
        SingleInstance next(QStringLiteral("horavane"), folder.path());
        EXPECT_EQ(next.claim(), SingleInstance::Role::First) << "start " << start;
        EXPECT_TRUE(next.problem().isEmpty()) << next.problem().toStdString();
    }
}

// A link planted where the lock file goes is never followed: its target
// stays as it was, and the copy runs alone, saying why.
TEST(SingleInstance, ALinkInPlaceOfTheLockIsNotFollowed) {
    QTemporaryDir folder;
    const QString target = folder.path() + QStringLiteral("/precious");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious\n");
    }
    ASSERT_TRUE(QFile::link(target, folder.path() + QStringLiteral("/horavane.lock")));
    SingleInstance instance(QStringLiteral("horavane"), folder.path());
    EXPECT_EQ(instance.claim(), SingleInstance::Role::Alone);
    EXPECT_TRUE(instance.problem().contains(QStringLiteral("lock file cannot be used")))
        << instance.problem().toStdString();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("precious\n"));
}

// No copy listens although the lock is held (it has no socket): no answer.
TEST_F(SingleInstanceTest, ALockWithoutASocketIsNoAnswer) {
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    ASSERT_EQ(::unlink(socketPath().c_str()), 0);
    SingleInstance second(QStringLiteral("horavane"), folder.path());
    ASSERT_EQ(second.claim(), SingleInstance::Role::Later);
    EXPECT_FALSE(second.sendToFirst("show", 300));
}

// A runtime folder that cannot be written: the copy runs alone and can say
// why, naming the folder; also when a crashed copy's lock lies there, which
// cannot be taken over.
TEST(SingleInstance, AReadOnlyRuntimeFolderRunsAloneAndSaysWhy) {
    QTemporaryDir folder;
    QTemporaryDir withStaleLock;
    const pid_t crashed = ::fork();
    if (crashed == 0) {
        QLockFile lock(withStaleLock.path() + QStringLiteral("/horavane.lock"));
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(crashed, &status, 0), crashed);
    ASSERT_EQ(status, 0);
    if (!MakeFolderReadOnly(folder.path().toStdString()) ||
        !MakeFolderReadOnly(withStaleLock.path().toStdString())) {
        GTEST_SKIP() << "cannot make a folder read-only here";
    }
    for (const QString& where :
         {folder.path(), folder.path() + QStringLiteral("/inner"), withStaleLock.path()}) {
        SingleInstance instance(QStringLiteral("horavane"), where);
        EXPECT_EQ(instance.claim(), SingleInstance::Role::Alone) << where.toStdString();
        EXPECT_TRUE(instance.problem().contains(where)) << instance.problem().toStdString();
        EXPECT_TRUE(instance.problem().contains(QStringLiteral("without the check")));
    }
    (void)::umount(folder.path().toLocal8Bit().constData());
    (void)::umount(withStaleLock.path().toLocal8Bit().constData());
}

} // namespace

} // namespace horavane
