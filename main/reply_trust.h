#pragma once

#include "main/reply_conversion.h"

#include <string_view>

namespace horavane {

// Whether a reply can be trusted, for replies in NIST's own layout: after
// the time they carry "TT L H msADV UTC(NIST)", where H is the server's
// health, and they begin with the Modified Julian Date of their date.
// Replies without the "UTC(NIST)" marker are not judged.

// True for a reply in NIST's own layout.
bool IsNistLayout(std::string_view reply);

// Raises Exception for a NIST-layout reply whose server reports its time as
// not to be trusted (health other than 0 or 1), or whose day number names
// another day than its date. A date that matches its day number takes its
// century from it (so a reply from 1999 is never read as 2099). A date that
// does not exist is left for the clock's own check.
void CheckReplyTrust(std::string_view reply, ReplyFields& fields);

// The Modified Julian Date of a day.
long long ModifiedJulianDate(int year, int month, int day);

} // namespace horavane
