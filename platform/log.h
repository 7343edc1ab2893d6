#pragma once

#include <QLoggingCategory>
#include <QString>
#include <functional>

namespace horavane {

// What the program decided, for a user to look back on: one line for each
// decision, none on the idle path. Info and above are on by default and go
// to standard error, which the desktop keeps in the session log;
// QT_LOGGING_RULES="horavane.*.debug=true" adds the detail.
Q_DECLARE_LOGGING_CATEGORY(lcDaily)    // each look of the daily timer
Q_DECLARE_LOGGING_CATEGORY(lcQuery)    // each query of a time server
Q_DECLARE_LOGGING_CATEGORY(lcClock)    // each setting of the clock
Q_DECLARE_LOGGING_CATEGORY(lcSettings) // the settings file: saves that failed
Q_DECLARE_LOGGING_CATEGORY(lcSession)  // signals, the notification area

// The text on one line: each line break, with the blanks around it, becomes
// one space, so words on both sides stay apart and a line of the log is a
// whole message.
QString OneLine(const QString& text);

// The one form of everything the program writes to standard error:
// "horavane: <what>: <text>", <what> being a box's title ("Error") or a log
// line's area ("daily"), the text on one line.
void WriteStandardErrorLine(const QString& what, const QString& text);

// Sends the program's own log lines to standard error in that form (the
// area is the category's name after "horavane."); every other message goes
// where it went before.
void InstallLogHandler();

// Qt ends the program at once, with no event and no return to the loop, when
// its connection to the display server breaks; its warning ("The X11
// connection broke", "The Wayland connection broke", "The Wayland
// connection experienced a fatal error") is the last thing that passes
// through the log handler. `lastWords` runs then, once, before the warning
// is written; nothing when empty.
void SetDisplayLostHandler(std::function<void()> lastWords);
// Whether the text is one of those warnings.
bool DisplayConnectionLost(const QString& text);

} // namespace horavane
