#pragma once

// The estimate of a server's time went from a chain of halvings to what the
// replies prove together (server_time_estimate.h); the old name stays for
// the code that still uses it.
#include "main/server_time_estimate.h"

namespace horavane {

using PhaseEstimate = ServerTimeEstimate;

} // namespace horavane
