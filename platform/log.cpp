#include "platform/log.h"

#include <cstdio>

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

bool lineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

bool blank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || lineBreak(c);
}

void toStandardError(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const QLatin1String category(context.category != nullptr ? context.category : "");
    if (!category.startsWith(QLatin1String(Prefix))) {
        if (previous != nullptr) {
            previous(type, context, text);
        }
        return;
    }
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
    std::fflush(stderr);
}

void InstallLogHandler() {
    const QtMessageHandler before = qInstallMessageHandler(toStandardError);
    if (before != toStandardError) {
        previous = before;
    }
}

} // namespace horavane
