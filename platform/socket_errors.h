#pragma once

#include <string>

// Socket errors carry the WinSock numbers and texts users and support know
// ("10061:Connection refused"); these map the system's errno onto them.

// The WinSock number for an errno value. Values without a WinSock
// counterpart become 10000 + errno, which SocketErrorStr reports as unknown.
int WinSockErrorFromErrno(int err);

// "<number>:<description>", or "Unknown Error No. <number>" for a number the
// table does not know.
std::string SocketErrorStr(int number);

// WinSock's "operation would block", which is never an error for an
// asynchronous socket.
inline constexpr int WSAEWOULDBLOCK = 10035;
