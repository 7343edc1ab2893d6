#pragma once

#include <string>

namespace horavane {

// The user's runtime folder, where copies of the program meet:
// $XDG_RUNTIME_DIR, or a private folder Qt makes for this user when it is
// unset. Empty when none can be found or made. Encoded as the file system
// takes it.
std::string RuntimeFolder();

} // namespace horavane
