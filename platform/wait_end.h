#pragma once

namespace horavane {

// How a wait that runs the event loop ended. A wait that has returned has not
// necessarily finished: QCoreApplication::exit ends every nested loop at
// once, a shut-down cancels what is pending, and an object may be released
// while something waits on it. The code after a wait checks this before it
// touches anything, and an abandoned wait records nothing.
//
// A refusal that carries a reason for the user (a clock write the system
// refuses, a query that fails) is raised as an error instead, as every
// failure of the program is; Refused is the plain "no" of the other side.
enum class [[nodiscard]] WaitEnd{
    Done,      // what was awaited happened
    Refused,   // the other side said no (a dialog cancelled or closed)
    Abandoned, // the program is shutting down, the object is gone, or the
               // loop was ended from outside
};

} // namespace horavane
