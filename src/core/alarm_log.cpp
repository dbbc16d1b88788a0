/*
 * Turns changes of the alarm list into CSV lines and appends them to a file that is opened at the
 * first append and then kept open. append formats a whole batch into one buffer, then writes and
 * flushes it together. Errors from open and append go through fail, where m_failureTold holds back
 * repeats until a write succeeds or the path changes.
 */
#include "core/alarm_log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace {
// The regional long time without the time zone that Qt's long form appends.
QString longTimeText(const QLocale &locale, const QTime &time)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    // The pattern takes a run of t standing as a word, with the blanks around it: "HH:mm:ss tttt"
    // becomes "HH:mm:ss " and is then trimmed. The blank put in keeps the neighbours of a zone in
    // the middle apart.
    format.replace(zone, QStringLiteral(" "));
    return locale.toString(time, format.trimmed());
}

// A field that holds the separator, a quote or a line end is quoted, its quotes doubled.
QByteArray csvField(const QString &text)
{
    QString field = text;
    // Line ends become blanks, so that one change stays on one line of the file.
    field.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (field.contains(QLatin1Char(';')) || field.contains(QLatin1Char('"'))) {
        // Doubled before the outer quotes are added, which must stay single: a"b becomes "a""b".
        field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        field = QLatin1Char('"') + field + QLatin1Char('"');
    }
    return field.toUtf8();
}
} // namespace

QString AlarmLog::pathFor(const QString &projectFile)
{
    if (projectFile.isEmpty())
        return {};
    const QFileInfo info(projectFile);
    // Only the last suffix is dropped: "halle.nord.pulx" gives "halle.nord_alarme.csv".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("_alarme.csv"));
}

QString AlarmLog::eventText(AlarmChange::Kind kind)
{
    switch (kind) {
    case AlarmChange::Kind::Came:
        return QStringLiteral("kommt");
    case AlarmChange::Kind::Went:
        return QStringLiteral("geht");
    default:
        return QStringLiteral("quittiert");
    }
}

QString AlarmLog::classText(AlarmClass alarmClass)
{
    return alarmClass == AlarmClass::Warning ? QStringLiteral("Warnung") : QStringLiteral("Alarm");
}

void AlarmLog::setPath(const QString &path)
{
    if (path == m_path)
        return;
    // With the file closed, the next append opens the new path. The told failure concerned the old
    // file, so the new one may report its own.
    m_file.close();
    m_path = path;
    m_failureTold = false;
}

bool AlarmLog::open()
{
    if (m_file.isOpen())
        return true;
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        fail(m_file.errorString());
        return false;
    }
    // Only an empty file gets the separator line, so a log that is continued does not repeat it.
    // After a failure the file is closed, and the next append tries again.
    if (m_file.size() == 0 && m_file.write("sep=;\r\n") < 0) {
        fail(m_file.errorString());
        m_file.close();
        return false;
    }
    return true;
}

void AlarmLog::append(const std::vector<AlarmChange> &changes)
{
    if (m_path.isEmpty() || changes.empty() || !open())
        return;
    const QLocale locale;
    QByteArray lines;
    for (const AlarmChange &change : changes) {
        const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(change.wallMs);
        lines += locale.toString(stamp.date(), QLocale::ShortFormat).toUtf8() + ';' +
                 longTimeText(locale, stamp.time()).toUtf8() + ';' +
                 eventText(change.kind).toUtf8() + ';' + classText(change.alarmClass).toUtf8() +
                 ';' + csvField(QString::fromStdString(change.message)) + ";\r\n";
    }
    // write may only fill QFile's buffer, so an error of the disk can first show in flush.
    if (m_file.write(lines) != lines.size() || !m_file.flush()) {
        fail(m_file.errorString());
        // Opened anew for the next lines: a file that was taken away is created again.
        m_file.close();
        return;
    }
    m_failureTold = false;
}

void AlarmLog::fail(const QString &reason)
{
    if (m_failureTold)
        return;
    m_failureTold = true;
    if (m_noticeHook)
        m_noticeHook(QStringLiteral("Alarmprotokoll kann nicht geschrieben werden: %1 (%2)")
                         .arg(QDir::toNativeSeparators(m_path), reason));
}
