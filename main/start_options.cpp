/*
 * Parses the command line into StartOptions: a help or version text, a query with its optional
 * host and port, a plain or hidden start, or a refusal with exit code 2 and the usage text. Qt's
 * own options are registered so the parser accepts them. The order of the checks decides which
 * complaint wins: --query is checked first, then a --port without it, then an option missing its
 * value, then unknown options or leftover words, and only then help and version. The first
 * argument is the program's name and is skipped.
 */
#include "main/start_options.h"

#include "platform/int_text.h"

#include <QCommandLineParser>

namespace horavane {

namespace {

// The text --help prints and every refusal appends.
QString usage() {
    return QStringLiteral(
        "Usage: horavane [option]\n"
        "       horavane --query [--port N] [HOST]\n"
        "Sets the computer's clock from a time server that speaks the daytime protocol\n"
        "(RFC 867, NIST reply layout).\n"
        "\n"
        "Options:\n"
        "  -h, --help   Show this help and exit.\n"
        "  --version    Show the version and exit.\n"
        "  -HITHERE     Start hidden in the notification area, in the daily mode (the\n"
        "               logon start entry passes it).\n"
        "  --query      Ask the time server once and print how far this clock is from\n"
        "               it, then exit; sets nothing and shows no window. HOST and the\n"
        "               port default to the stored settings, else time.nist.gov and 13.\n"
        "               A server is asked at most once every 4 seconds, by all copies.\n"
        "  --port N     The port --query asks (1 to 65535).\n"
        "\n"
        "Qt's own options, such as -platform and -style, are accepted too.\n"
        "Set HORAVANE_CLOCK=simulated to try the program without touching the clock.\n");
}

// The options QGuiApplication and QApplication take for themselves; the
// ones marked take a value.
struct QtOption {
    const char* name;
    bool takesValue;
};
// An option marked as taking a value gets a value name, so the parser takes the next word as its
// value: in "-platform offscreen", "offscreen" would otherwise be a leftover word and refused.
constexpr QtOption QtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"reverse", false},
    {"session", true},         {"style", true},
    {"stylesheet", true},      {"widgetcount", false},
    {"display", true},         {"geometry", true},
    {"title", true},           {"name", true},
    {"visual", true},          {"ncols", true},
    {"cmap", false},           {"nograb", false},
    {"dograb", false},         {"sync", false},
    {"qmljsdebugger", true},   {"testability", false},
};

// The argument the parser could not place, as the user typed it.
QString offending(const QCommandLineParser& parser, const QStringList& arguments) {
    // The first unknown name is found again among the parameters as typed, with one or two dashes
    // or with "=value", so "--colour=red" is quoted whole; with no unknown option, the first
    // non-empty word is quoted, else the first parameter.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.first();
        for (const QString& a : arguments.mid(1)) {
            for (const QString& form : {QStringLiteral("-") + name, QStringLiteral("--") + name}) {
                if (a == form || a.startsWith(form + QLatin1Char('='))) {
                    return a;
                }
            }
        }
        return QStringLiteral("-") + name;
    }
    for (const QString& a : parser.positionalArguments()) {
        if (!a.isEmpty()) {
            return a;
        }
    }
    return arguments.value(1);
}

// A user's text in a complaint, control characters shown as escapes.
QString visible(const QString& text) {
    return QString::fromStdString(VisibleExcerpt(text.toStdString()));
}

// Every refusal is "horavane: " and the complaint, then the usage text, with exit code 2.
StartOptions refused(const QString& complaint) {
    StartOptions result;
    result.action = StartOptions::Action::Error;
    result.exitCode = 2;
    result.output = QStringLiteral("horavane: %1\n%2").arg(complaint, usage());
    return result;
}

// The words that are not options. An empty parameter carries nothing:
// `horavane ""` is a start without parameters, as a launcher passes when
// its field is left blank.
QStringList words(const QStringList& positional) {
    QStringList list;
    for (const QString& a : positional) {
        if (!a.isEmpty()) {
            list << a;
        }
    }
    return list;
}

// A host name as a resolver takes it: at most 253 characters, none of them
// blank or a control character (C0, DEL, C1, or one that steers the text's
// direction).
bool plausibleHost(const QString& host) {
    // Sizes count UTF-16 units, so a character outside the basic plane counts twice. An empty host
    // never reaches here, since words drops empty ones.
    if (host.size() > 253) {
        return false;
    }
    for (const QChar c : host) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || (u >= 0x7f && u <= 0x9f) || (u >= 0x202a && u <= 0x202e) ||
            (u >= 0x2066 && u <= 0x2069)) {
            return false;
        }
    }
    return true;
}

// Checks in this order: a hidden start, more than one host, only empty hosts, the host's
// characters, then the port.
StartOptions queryOptions(const QCommandLineParser& parser, bool hidden, const QStringList& ports) {
    if (hidden) {
        return refused(QStringLiteral("--query shows no window; it cannot start hidden"));
    }
    const QStringList hosts = words(parser.positionalArguments());
    if (hosts.size() > 1) {
        return refused(
            QStringLiteral("--query asks one server, not '%1'").arg(visible(hosts.join(' '))));
    }
    // An empty host given and no other: a script's variable left empty must
    // not quietly become the stored server.
    if (hosts.isEmpty() && !parser.positionalArguments().isEmpty()) {
        return refused(QStringLiteral(
            "--query was given an empty host; name one, or leave it out to ask the stored one"));
    }
    StartOptions result;
    result.action = StartOptions::Action::Query;
    if (!hosts.isEmpty()) {
        if (!plausibleHost(hosts.first())) {
            return refused(QStringLiteral("'%1' is not a host name").arg(visible(hosts.first())));
        }
        result.queryHost = hosts.first();
    }
    if (!ports.isEmpty()) {
        // Only the last --port counts. It must be one to five ASCII digits: "080" gives 80, while
        // "+80", " 80" and "" are refused, and "99999" passes the digit test but fails the range.
        const QString& text = ports.last();
        bool ok = text.size() <= 5;
        for (const QChar c : text) {
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }
        const int value = ok && !text.isEmpty() ? text.toInt() : 0;
        if (value < 1 || value > 65535) {
            return refused(QStringLiteral("the port must be a number from 1 to 65535, not '%1'")
                               .arg(visible(text)));
        }
        result.queryPort = value;
    }
    return result;
}

} // namespace

StartOptions ParseStartOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    // "-HITHERE" and Qt's "-platform" are single-dash words.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    // Skips the first character of HiddenStartOption, its dash, as the parser adds dashes itself.
    const QCommandLineOption hidden(QString::fromLatin1(HiddenStartOption + 1));
    const QCommandLineOption query(QStringLiteral("query"));
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("N"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(hidden);
    parser.addOption(query);
    parser.addOption(port);
    for (const QtOption& o : QtOptions) {
        QCommandLineOption option(QString::fromLatin1(o.name));
        if (o.takesValue) {
            option.setValueName(QStringLiteral("value"));
        }
        parser.addOption(option);
    }

    StartOptions result;
    const bool parsed = parser.parse(arguments);
    // --help or --version given with --query prints that text instead of querying.
    const bool querying =
        parsed && parser.isSet(query) && !parser.isSet(help) && !parser.isSet(version);
    if (querying) {
        return queryOptions(parser, parser.isSet(hidden), parser.values(port));
    }
    // A --port without --query is refused even when its number is valid.
    if (parsed && parser.isSet(port) && !parser.isSet(help) && !parser.isSet(version)) {
        return refused(QStringLiteral("--port is for --query only"));
    }
    if (!parsed && parser.unknownOptionNames().isEmpty()) {
        // An option without its value.
        QString why = parser.errorText();
        // The parser's message ends with a period; it is dropped so the complaint reads like the
        // others.
        if (why.endsWith(QLatin1Char('.'))) {
            why.chop(1);
        }
        return refused(visible(why));
    }
    // Unknown options and non-empty leftover words fall here; a lone "" passes as a start without
    // parameters.
    if (!parsed || !words(parser.positionalArguments()).isEmpty()) {
        result.action = StartOptions::Action::Error;
        result.exitCode = 2;
        result.output = QStringLiteral("horavane: unknown option '%1'\n%2")
                            .arg(offending(parser, arguments), usage());
        return result;
    }
    // Help wins when both help and version are given.
    if (parser.isSet(help)) {
        result.action = StartOptions::Action::Help;
        result.output = usage();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = StartOptions::Action::Version;
        result.output = QStringLiteral("Horavane %1\n").arg(QStringLiteral(HORAVANE_VERSION));
        return result;
    }
    // Neither help, version nor query: the action keeps its default, and the hidden option decides
    // only how the window starts.
    result.hidden = parser.isSet(hidden);
    return result;
}

} // namespace horavane
