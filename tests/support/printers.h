#pragma once

#include "platform/wait_end.h"

#include <ostream>

namespace horavane {

// How GoogleTest names a wait's end in a failure message.
inline void PrintTo(WaitEnd end, std::ostream* out) {
    switch (end) {
    case WaitEnd::Done:
        *out << "Done";
        break;
    case WaitEnd::Refused:
        *out << "Refused";
        break;
    case WaitEnd::Abandoned:
        *out << "Abandoned";
        break;
    }
}

} // namespace horavane
