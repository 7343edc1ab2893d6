#pragma once

#include <string>

namespace horavane {

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else ~/.config of the home folder (HOME, or the password database's
// entry when HOME is unset). Never the current folder.
std::string UserConfigHome();

} // namespace horavane
