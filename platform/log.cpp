/*
 * Routes the program's own Qt log categories to standard error as single lines and leaves all
 * other categories to the handler installed before. InstallLogHandler puts toStandardError in
 * place. toStandardError first checks warnings for a broken display connection and runs the
 * SetDisplayLostHandler callback once. It then filters by the "horavane." prefix and writes
 * through WriteStandardErrorLine, which flattens the text with OneLine.
 */
#include "platform/log.h"

#include <cstdio>
#include <utility>

namespace horavane {

Q_LOGGING_CATEGORY(lcDaily, "horavane.daily", QtInfoMsg)
Q_LOGGING_CATEGORY(lcQuery, "horavane.query", QtInfoMsg)
Q_LOGGING_CATEGORY(lcClock, "horavane.clock", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "horavane.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSession, "horavane.session", QtInfoMsg)

namespace {

constexpr char Prefix[] = "horavane.";

// The handler that was there before ours: Qt's own, for everything that is
// not the program's.
QtMessageHandler previous = nullptr;

// A function-local static, so the handler exists before any message arrives, whatever the order of
// static initialisation.
std::function<void()>& displayLost() {
    static std::function<void()> handler;
    return handler;
}

bool lineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

bool blank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || lineBreak(c);
}

void toStandardError(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type >= QtWarningMsg && displayLost() && DisplayConnectionLost(text)) {
        // The handler is taken and cleared before it runs, so a message it logs itself cannot run
        // it a second time.
        const std::function<void()> lastWords = std::exchange(displayLost(), nullptr);
        lastWords();
    }
    const QLatin1String category(context.category != nullptr ? context.category : "");
    if (!category.startsWith(QLatin1String(Prefix))) {
        if (previous != nullptr) {
            previous(type, context, text);
        }
        return;
    }
    // sizeof Prefix counts the terminating NUL, so subtracting 1 skips exactly "horavane.":
    // "horavane.daily" becomes "daily".
    WriteStandardErrorLine(category.mid(sizeof Prefix - 1), text);
}

} // namespace

QString OneLine(const QString& text) {
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (!blank(text[i])) {
            line += text[i++];
            continue;
        }
        // A run of blanks is kept as it is unless a line break is in it.
        const qsizetype start = i;
        bool broken = false;
        while (i < text.size() && blank(text[i])) {
            broken = broken || lineBreak(text[i]);
            ++i;
        }
        if (!broken) {
            line += text.mid(start, i - start);
        } else if (start > 0 && i < text.size()) {
            line += QLatin1Char(' ');
        }
    }
    return line;
}

void WriteStandardErrorLine(const QString& what, const QString& text) {
    const QByteArray line =
        QStringLiteral("horavane: %1: %2\n").arg(what, OneLine(text)).toLocal8Bit();
    // One write per line, so lines of two sources never interleave.
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    // Flushed at once, so the line is written even if the program ends right after.
    std::fflush(stderr);
}

bool DisplayConnectionLost(const QString& text) {
    return text.startsWith(QLatin1String("The X11 connection broke")) ||
           text.startsWith(QLatin1String("The Wayland connection broke")) ||
           text.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

void SetDisplayLostHandler(std::function<void()> lastWords) {
    displayLost() = std::move(lastWords);
}

void InstallLogHandler() {
    const QtMessageHandler before = qInstallMessageHandler(toStandardError);
    // Guards against a second call: without this, previous would point back to toStandardError,
    // and messages from other categories would recurse.
    if (before != toStandardError) {
        previous = before;
    }
}

} // namespace horavane
