#pragma once

#include "main/daytime_reply.h"

namespace horavane {

// Raises Exception for a reply in NIST's own layout whose server reports
// its time as not to be trusted (health other than 0 or 1), or whose day
// number names another day than its date. A date that matches its day
// number takes its century from it (so a reply from 1999 is never read as
// 2099). A date that does not exist is left for the instant's own check.
// Replies without the "UTC(NIST)" marker are not judged.
void CheckReplyTrust(DaytimeReply& reply);

// A time server's reply as the program's own flow takes it: read, then
// checked for trust. A reply whose fields are not numbers is called the
// server's: Exception "The time server sent something that is not a time:
// <the reply's first 64 bytes>", not the conversion's text about one field.
DaytimeReply ReadServerReply(std::string_view reply);

// The Modified Julian Date of a day.
long long ModifiedJulianDate(int year, int month, int day);

} // namespace horavane
