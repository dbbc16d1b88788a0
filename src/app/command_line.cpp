/*
 * Turns the program's arguments into a CommandLine value: open the program with certain settings,
 * show a text, or fail. parseCommandLine makes the program's options and those of Qt known to the
 * parser and then decides in a fixed order: parser errors, help, version, and last the rules for
 * the project file and the lock. Nothing is printed and the process is not ended here; texts and
 * the exit code of a failure travel in the result. Each failure goes through failure(), with
 * parseFailure putting the parser's findings into German first.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include "app/program_version.h"
#include "ports/mqtt_port.h"

namespace {

// Qt's own options of QGuiApplication and QApplication: the parser accepts them so that they
// reach Qt, which takes them out of the arguments when the application object is created.
const char *const QtValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger",
};
// Kept apart because these take no value. In the list above, "-reverse panel.pulx" would swallow
// the project file as the value of the option.
const char *const QtFlagOptions[] = {"reverse", "widgetcount"};

QString helpText()
{
    // Written by hand and not made from the options registered in parseCommandLine, so a new
    // option has to be added in both places. The name of the variable comes from MqttPort, which
    // keeps the help in step with the port.
    return QStringLiteral(
               "Aufruf: pultaro [Optionen] [Projektdatei]\n"
               "\n"
               "Pultaro macht aus dem PC ein Bedienpult für Mikrocontroller-Boards und andere\n"
               "Geräte, die über eine serielle Schnittstelle, über UDP oder über einen\n"
               "MQTT-Broker kurze Befehle austauschen.\n"
               "\n"
               "Argumente:\n"
               "  Projektdatei      Projekt (*.pulx), das beim Start geöffnet wird\n"
               "\n"
               "Optionen:\n"
               "  -c, --connect     Verbindet beim Start und versucht es weiter, bis die\n"
               "                    Verbindung steht.\n"
               "  -f, --fullscreen  Öffnet das Fenster im Vollbild.\n"
               "  -l, --lock        Sperrt das Pult: nur Ausführen, kein Bearbeiten und keine\n"
               "                    Änderung der Schnittstellen.\n"
               "  --unlock          Öffnet ein gesperrt gespeichertes Projekt ohne Sperre.\n"
               "  -h, --help        Zeigt diese Hilfe an.\n"
               "  -v, --version     Zeigt Programmname und Version an.\n"
               "\n"
               "Die Optionen von Qt wie -platform, -style und -reverse gelten ebenfalls.\n"
               "\n"
               "Umgebung:\n"
               "  ") +
           QString::fromLatin1(MqttPort::PasswordVariable) +
           QStringLiteral("\n"
                          "                    Passwort für MQTT-Broker, wenn auf der Seite der\n"
                          "                    Schnittstelle keines eingetragen ist. Es wird nie\n"
                          "                    in der Projektdatei gespeichert.\n");
}

// The option as the user wrote it ("-x", "--name"), without a value after "=".
QString asWritten(const QStringList &arguments, const QString &name)
{
    // The first argument is the program itself and is left out.
    for (const QString &argument : arguments.mid(1)) {
        // After a lone "--" everything is a file name, even with a dash in front, so the search
        // ends there.
        if (argument == QLatin1String("--"))
            break;
        // For "--foo=3" this gives "--foo", and without its dashes "foo", which is the form in
        // which the parser reports unknown names.
        const QString option = argument.section(QLatin1Char('='), 0, 0);
        QString bare = option;
        while (bare.startsWith(QLatin1Char('-')))
            bare.remove(0, 1);
        // The dash is required, or a project file called "foo" would be taken for the option
        // "foo".
        if (option.startsWith(QLatin1Char('-')) && bare == name)
            return option;
    }
    // If no argument matches, the spelling is built by the usual rule: one dash for a single
    // letter, two for a word.
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QString quoted(const QString &text)
{
    // German quotation marks, low at the start and high at the end.
    return QStringLiteral("„") + text + QStringLiteral("“");
}

CommandLine failure(const QString &reason)
{
    CommandLine result;
    result.action = CommandLine::Action::Fail;
    // Shared by all failures on the command line, so a calling script sees one code whatever the
    // reason.
    result.exitCode = 2;
    // Two lines, the reason and a pointer to the help, each closed by a line break so that the
    // text can be printed as it is.
    result.message = QStringLiteral("pultaro: ") + reason +
                     QStringLiteral("\nMit „pultaro --help“ werden die Optionen angezeigt.\n");
    return result;
}

// The parser's error in German. Its text is the untranslated one of Qt (no translator is
// installed), which names the option in single quotes.
CommandLine parseFailure(const QCommandLineParser &parser, const QStringList &arguments)
{
    // Unknown options come first because the parser lists them by name, so no error text has to be
    // taken apart. "-foo --bar=1" gives "Unbekannte Optionen „-foo“, „--bar“."
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        QStringList names;
        for (const QString &name : unknown)
            names << quoted(asWritten(arguments, name));
        return failure((names.size() == 1 ? QStringLiteral("Unbekannte Option ")
                                          : QStringLiteral("Unbekannte Optionen ")) +
                       names.join(QStringLiteral(", ")) + QLatin1Char('.'));
    }
    const QString error = parser.errorText();
    // Takes what stands between the first pair of single quotes. If "-style" is the last argument,
    // its value is missing, and the message becomes "Nach „-style“ fehlt ein Wert."
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("'([^']*)'")).match(error);
    const QString option = named.hasMatch() ? quoted(named.captured(1)) : QString();
    if (error.startsWith(QLatin1String("Missing value")) && !option.isEmpty())
        return failure(QStringLiteral("Nach ") + option + QStringLiteral(" fehlt ein Wert."));
    if (error.startsWith(QLatin1String("Unexpected value")) && !option.isEmpty())
        return failure(QStringLiteral("Die Option ") + option +
                       QStringLiteral(" nimmt keinen Wert an."));
    // Catches every other wording, also one without a quoted name, by passing on Qt's text in
    // brackets. If Qt worded its errors differently, the user would still get a message.
    return failure(QStringLiteral("Die Befehlszeile ist fehlerhaft (") + error +
                   QStringLiteral(")."));
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Qt's options are single-dash words ("-platform offscreen"); they must not be read as a
    // row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Help and version are ordinary options here: the parser only notes them, and the answers are
    // put together below. The descriptions given to the options do not appear in helpText().
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Zeigt diese Hilfe an."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Zeigt Programmname und Version an."));
    const QCommandLineOption connect({QStringLiteral("c"), QStringLiteral("connect")},
                                     QStringLiteral("Verbindet beim Start."));
    const QCommandLineOption fullScreen({QStringLiteral("f"), QStringLiteral("fullscreen")},
                                        QStringLiteral("Öffnet das Fenster im Vollbild."));
    const QCommandLineOption lock({QStringLiteral("l"), QStringLiteral("lock")},
                                  QStringLiteral("Sperrt das Pult."));
    const QCommandLineOption unlock(QStringLiteral("unlock"),
                                    QStringLiteral("Öffnet das Projekt ohne Sperre."));
    parser.addOption(help);
    parser.addOption(version);
    for (const QCommandLineOption *option : {&connect, &fullScreen, &lock, &unlock})
        parser.addOption(*option);
    for (const char *name : QtValueOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        // The value name is what makes an option take a value; without it "-platform offscreen"
        // would leave "offscreen" behind as a project file.
        option.setValueName(QStringLiteral("Wert"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : QtFlagOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // parse() reports an error through its return value, where process() would print a message and
    // end the program itself.
    if (!parser.parse(arguments))
        return parseFailure(parser, arguments);

    CommandLine result;
    // Tested before the rules below, so "--help --lock --unlock" shows the help instead of an
    // error. An option that the parser does not know fails even beside "--help", as parsing comes
    // first.
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::ShowHelp;
        result.message = helpText();
        return result;
    }
    // Reached only without "--help", which therefore wins when both are given.
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::ShowVersion;
        result.message =
            QStringLiteral("Pultaro ") + QString::fromLatin1(ProgramVersion) + QLatin1Char('\n');
        return result;
    }
    const QStringList paths = parser.positionalArguments();
    // Anything that is neither an option nor the value of one counts as a path, so a stray word
    // next to the project file ends up here.
    if (paths.size() > 1)
        return failure(QStringLiteral("Es kann nur eine Projektdatei geöffnet werden."));
    if (!paths.isEmpty())
        result.projectPath = paths.first();
    // Comes before the test for a missing file, so "--lock --unlock" alone is reported as a
    // contradiction.
    if (parser.isSet(lock) && parser.isSet(unlock))
        return failure(QStringLiteral("„--lock“ und „--unlock“ schließen einander aus."));
    // "--unlock" lifts the lock stored in a project and has nothing to act on without one.
    // "--lock" works without a file.
    if (parser.isSet(unlock) && result.projectPath.isEmpty())
        return failure(QStringLiteral("„--unlock“ braucht eine Projektdatei."));
    result.connectAtStart = parser.isSet(connect);
    result.fullScreen = parser.isSet(fullScreen);
    // With neither option the field keeps its default, which leaves three cases for the caller to
    // tell apart. Both at once cannot get this far.
    if (parser.isSet(lock))
        result.lock = CommandLine::Lock::Locked;
    else if (parser.isSet(unlock))
        result.lock = CommandLine::Lock::Unlocked;
    return result;
}
