/*
 * Intercepts Qt's messages during the start and decides what becomes of them. The guard's
 * constructor installs holdMessage(), which stores messages in held; a fatal one goes to
 * failStart() instead, which prints a German text and ends the process. If none comes, the
 * destructor puts the previous handler back and replays the list in order. The list and the
 * previous handler are shared by the whole file, so a second guard would overwrite the first one's
 * state.
 */
#include "app/platform_start.h"

#include <QByteArray>
#include <QMessageLogger>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// Holds copies of the context's strings, because the pointers in a QMessageLogContext need not
// outlive the handler call.
struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

std::mutex heldMutex;
std::vector<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;

// Reads held without locking: the caller already has heldMutex, by way of holdMessage() and
// failStart().
QString heldText(const QString &last)
{
    QString text;
    for (const HeldMessage &message : held)
        text += message.text + u'\n';
    return text + last + u'\n';
}

[[noreturn]] void failStart(const QString &fatal)
{
    // The xcb platform says so before it gives up; without DISPLAY nothing else can serve.
    const bool displayMissing =
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    bool displayUnreachable = false;
    for (const HeldMessage &message : held)
        displayUnreachable = displayUnreachable ||
                             message.text.contains(QLatin1String("could not connect to display"));
    const QString text =
        displayMissing || displayUnreachable
            ? noDisplayMessage(qEnvironmentVariable("DISPLAY"))
            : QStringLiteral("pultaro: Die grafische Oberfläche kann nicht gestartet werden.\n") +
                  heldText(fatal);
    std::fputs(text.toLocal8Bit().constData(), stderr);
    // _Exit() need not flush streams and runs no destructors, so heldMutex simply stays locked
    // until the process is gone.
    std::fflush(stderr);
    // Nothing is made yet that would need to be taken down; Qt would abort() here.
    std::_Exit(1);
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const std::lock_guard<std::mutex> lock(heldMutex);
    if (type == QtFatalMsg)
        failStart(text);
    held.push_back({type, QByteArray(context.file), context.line, QByteArray(context.function),
                    QByteArray(context.category), text});
}

} // namespace

PlatformStartGuard::PlatformStartGuard()
{
    previousHandler = qInstallMessageHandler(holdMessage);
}

PlatformStartGuard::~PlatformStartGuard()
{
    std::vector<HeldMessage> messages;
    {
        const std::lock_guard<std::mutex> lock(heldMutex);
        // The old handler must be back before the replay, or the messages would land in held
        // again. The swap lets the replay run without the lock.
        qInstallMessageHandler(previousHandler);
        messages.swap(held);
    }
    for (const HeldMessage &m : messages) {
        // A null pointer in the context was stored as an empty array and becomes null again here.
        const QMessageLogger logger(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                                    m.function.isEmpty() ? nullptr : m.function.constData(),
                                    m.category.isEmpty() ? "default" : m.category.constData());
        const QByteArray text = m.text.toLocal8Bit();
        switch (m.type) {
        case QtDebugMsg:
            logger.debug("%s", text.constData());
            break;
        case QtInfoMsg:
            logger.info("%s", text.constData());
            break;
        case QtWarningMsg:
            logger.warning("%s", text.constData());
            break;
        // Only critical messages get here, since holdMessage() never stores a fatal one. The "%s"
        // keeps percent signs in a text from being read as a format.
        default:
            logger.critical("%s", text.constData());
            break;
        }
    }
}

QString noDisplayMessage(const QString &display)
{
    const QString problem =
        display.isEmpty()
            ? QStringLiteral(
                  "pultaro: Keine grafische Anzeige gefunden (DISPLAY ist nicht gesetzt).\n")
            : QStringLiteral("pultaro: Keine Verbindung zur Anzeige „") + display +
                  QStringLiteral("“.\n");
    return problem +
           QStringLiteral("Pultaro braucht eine grafische Oberfläche: in einer Desktop-Sitzung "
                          "starten oder die Anzeige angeben,\nzum Beispiel „DISPLAY=:0 pultaro“; "
                          "über SSH mit „ssh -X“ anmelden.\n");
}
