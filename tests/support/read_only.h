#pragma once

#include "support/sandbox.h"

#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace horavane {

// Makes a folder read-only for this process: a read-only bind mount in a
// mount namespace of its own where permissions do not bind (root in the test
// sandbox), the folder's mode elsewhere. False when neither is possible.
inline bool MakeFolderReadOnly(const std::string& folder) {
    if (::geteuid() != 0) {
        return ::chmod(folder.c_str(), 0500) == 0;
    }
    static bool ownNamespace = false;
    if (!ownNamespace) {
        if (!InTestSandbox() || ::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return false;
        }
        ownNamespace = true;
    }
    return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
               0;
}

} // namespace horavane
