#pragma once

#include <QFile>
#include <QString>

#include <functional>
#include <vector>

#include "core/alarm_list.h"

// The alarm log: every came, went and acknowledged appended to a CSV file in the file
// recorder's spreadsheet form ("sep=;" first, ";" between fields, regional short date and long
// time, CR LF). Each line is flushed at once; the file is never truncated. A failure is told
// once through the notice hook, and again only after a line was written since. GUI thread only.
class AlarmLog
{
public:
    // The log beside a project file: "anlage.pulx" logs to "anlage_alarme.csv"; none for a
    // project without a file.
    static QString pathFor(const QString &projectFile);
    // The texts of the log's event column and class column.
    static QString eventText(AlarmChange::Kind kind);
    static QString classText(AlarmClass alarmClass);

    // An empty path turns the log off.
    void setPath(const QString &path);
    const QString &path() const { return m_path; }
    void append(const std::vector<AlarmChange> &changes);

    std::function<void(const QString &)> m_noticeHook;

private:
    bool open();
    void fail(const QString &reason);

    QString m_path;
    QFile m_file;
    bool m_failureTold = false;
};
