#pragma once

#include "support/sandbox.h"

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace horavane {

// A small file system of its own on a folder (a tmpfs in a mount namespace
// of this test process), which the test can fill: every write there then
// fails as on a full disk (ENOSPC). Only as root in the test sandbox;
// mounted() says whether it could be made.
class SmallDisk {
public:
    explicit SmallDisk(std::string folder) : m_folder(std::move(folder)) {
        if (::geteuid() != 0 || !InTestSandbox() || ::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return;
        }
        m_mounted =
            ::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=512k") == 0;
    }
    ~SmallDisk() {
        if (m_mounted) {
            ::umount2(m_folder.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }

    // Takes every free byte: true when a write then fails with ENOSPC.
    bool fill() {
        const std::string filler = m_folder + "/.filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            return false;
        }
        static const char block[65536] = {};
        bool full = false;
        // Ever smaller pieces, so no page is left over. Bounded: the disk
        // holds 512 KiB.
        for (std::size_t piece = sizeof block; piece > 0 && !full; piece /= 16) {
            for (int i = 0; i < 1024; ++i) {
                const ssize_t n = ::write(fd, block, piece);
                if (n < 0) {
                    full = errno == ENOSPC && piece == 1;
                    break;
                }
            }
        }
        ::close(fd);
        return full;
    }

    // Gives the space back.
    void free() { ::unlink((m_folder + "/.filler").c_str()); }

private:
    std::string m_folder;
    bool m_mounted = false;
};

} // namespace horavane
