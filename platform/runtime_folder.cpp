#include "platform/runtime_folder.h"

#include "platform/log.h"

#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace horavane {

namespace {

QtMessageHandler beforeQuiet = nullptr;

// Qt's warnings about the runtime folder while it is looked up: the one
// warning of ours says the same, once.
void quietAboutTheRuntimeFolder(QtMsgType type, const QMessageLogContext& context,
                                const QString& text) {
    if (text.startsWith(QLatin1String("QStandardPaths:"))) {
        return;
    }
    if (beforeQuiet != nullptr) {
        beforeQuiet(type, context, text);
    }
}

} // namespace

std::string RuntimeFolderProblem() {
    const QByteArray variable = qgetenv("XDG_RUNTIME_DIR");
    if (variable.isEmpty()) {
        return "XDG_RUNTIME_DIR is not set";
    }
    const std::string folder = variable.toStdString();
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        return "the runtime folder " + folder +
               " (XDG_RUNTIME_DIR) cannot be used: " + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return "the runtime folder " + folder + " (XDG_RUNTIME_DIR) is not a folder";
    }
    if (st.st_uid != ::geteuid()) {
        return "the runtime folder " + folder + " (XDG_RUNTIME_DIR) belongs to another user";
    }
    if ((st.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return "the runtime folder " + folder + " (XDG_RUNTIME_DIR) is open to others (mode " +
               mode + ", not 0700)";
    }
    return {};
}

std::string RuntimeFolder() {
    static std::mutex mutex;
    static QByteArray warnedFor;
    static bool warned = false;
    const std::lock_guard<std::mutex> lock(mutex);
    beforeQuiet = qInstallMessageHandler(quietAboutTheRuntimeFolder);
    const std::string folder =
        QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
            .toStdString();
    qInstallMessageHandler(beforeQuiet);
    beforeQuiet = nullptr;
    // After Qt's look: a folder it could make for the variable is the one
    // asked for, and safe.
    const std::string problem = RuntimeFolderProblem();
    // Once for each value of the variable: a program asks for the folder
    // from several places.
    const QByteArray variable = qgetenv("XDG_RUNTIME_DIR");
    if (problem.empty() || (warned && warnedFor == variable)) {
        return folder;
    }
    warned = true;
    warnedFor = variable;
    const std::string instead = folder.empty()
                                    ? std::string("; no other runtime folder can be found or made")
                                    : "; the program uses " + folder +
                                          " instead (the simulated clock's file: " + folder + "/" +
                                          SimulatedClockFileName + ")";
    WriteStandardErrorLine(QStringLiteral("Warning"), QString::fromStdString(problem + instead));
    return folder;
}

} // namespace horavane
