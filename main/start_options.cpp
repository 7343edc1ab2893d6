#include "main/start_options.h"

#include <QCommandLineParser>

namespace horavane {

namespace {

QString usage() {
    return QStringLiteral(
        "Usage: horavane [option]\n"
        "Sets the computer's clock from a time server that speaks the daytime protocol\n"
        "(RFC 867, NIST reply layout).\n"
        "\n"
        "Options:\n"
        "  -h, --help   Show this help and exit.\n"
        "  --version    Show the version and exit.\n"
        "  -HITHERE     Start hidden in the notification area, in the daily mode (the\n"
        "               logon start entry passes it).\n"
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

// An empty parameter carries nothing: `horavane ""` is a start without
// parameters, as a launcher passes when its field is left blank.
bool anyWord(const QStringList& positional) {
    for (const QString& a : positional) {
        if (!a.isEmpty()) {
            return true;
        }
    }
    return false;
}

} // namespace

StartOptions ParseStartOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    // "-HITHERE" and Qt's "-platform" are single-dash words.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption hidden(QString::fromLatin1(HiddenStartOption + 1));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(hidden);
    for (const QtOption& o : QtOptions) {
        QCommandLineOption option(QString::fromLatin1(o.name));
        if (o.takesValue) {
            option.setValueName(QStringLiteral("value"));
        }
        parser.addOption(option);
    }

    StartOptions result;
    const bool parsed = parser.parse(arguments);
    if (!parsed || anyWord(parser.positionalArguments())) {
        result.action = StartOptions::Action::Error;
        result.exitCode = 2;
        result.output = QStringLiteral("horavane: unknown option '%1'\n%2")
                            .arg(offending(parser, arguments), usage());
        return result;
    }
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
    result.hidden = parser.isSet(hidden);
    return result;
}

} // namespace horavane
