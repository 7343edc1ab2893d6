#pragma once

#include <QString>
#include <QStringList>

namespace horavane {

// What the command line asks for. Qt's own options (-platform, -style, ...)
// are accepted and left to Qt.
struct StartOptions {
    enum class Action { Run, Help, Version, Query, Error };
    Action action = Action::Run;
    // "-HITHERE", the parameter of the program's own logon entry: start
    // hidden in the daily mode.
    bool hidden = false;
    // --query [--port N] [HOST]: the server to ask once, empty for the
    // stored one, and its port, 0 for the stored one.
    QString queryHost;
    int queryPort = 0;
    // The text to print: the usage or the version on standard output, the
    // complaint and the usage on standard error.
    QString output;
    int exitCode = 0;
};

// `arguments` as main() receives them, the program's name first.
StartOptions ParseStartOptions(const QStringList& arguments);

// The parameter the logon entry passes.
inline constexpr const char* HiddenStartOption = "-HITHERE";

} // namespace horavane
