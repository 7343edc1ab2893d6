#pragma once

#include <string>

namespace horavane {

// Socket errors carry the WinSock numbers and texts users and support know
// ("10061:Connection refused"); these map the system's errno onto them.

// Errno values without a WinSock counterpart are numbered from here on.
inline constexpr int UnmappedErrnoBase = 20000;

// The WinSock number for an errno value. Values without a WinSock
// counterpart become UnmappedErrnoBase + errno, clear of every WinSock row.
int WinSockErrorFromErrno(int err);

// "<number>:<description>": WinSock's text, or the system's own for an
// unmapped errno; "Unknown Error No. <number>" for a number neither knows.
std::string SocketErrorStr(int number);

// WinSock's "operation would block", which is never an error for an
// asynchronous socket.
inline constexpr int WSAEWOULDBLOCK = 10035;

} // namespace horavane
