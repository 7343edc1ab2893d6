#pragma once

#include <string>

namespace horavane {

// The user's runtime folder, where copies of the program meet and the
// simulated clock keeps its file: $XDG_RUNTIME_DIR, or a private folder Qt
// makes for this user when that is unset or unsafe. Empty when none can be
// found or made. Encoded as the file system takes it.
//
// Where $XDG_RUNTIME_DIR is missing or unsafe, the first call for it says so
// once on standard error, in the program's own form, with the folder used
// instead and the simulated clock's file in it (Qt's own warnings about it
// are the same news and are not repeated).
std::string RuntimeFolder();

// Why $XDG_RUNTIME_DIR as it is now cannot be used as it stands ("" when it
// can): unset, missing, not a folder, another user's, or open to others.
std::string RuntimeFolderProblem();

// The simulated clock's file in a runtime folder.
inline constexpr const char* SimulatedClockFileName = "horavane-simulated-clock";

} // namespace horavane
