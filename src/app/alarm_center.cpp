/*
 * Passes each batch of alarm events through the alarm list and acts on the changes the list
 * returns: they go to the log first, then the new alarms among them trigger sound and desktop
 * notices. Acknowledging takes the same way through list and log, without sound or notice. Each of
 * these paths ends in listChanged(), by which views learn to read the list again.
 */
#include "app/alarm_center.h"

#include <QApplication>
#include <QDateTime>

AlarmCenter::AlarmCenter(AlarmSet &alarms, QObject *parent)
    : QObject(parent), m_sound([] { QApplication::beep(); }),
      m_notifier(std::make_unique<DesktopNotifier>()),
      m_wallClock([] { return QDateTime::currentMSecsSinceEpoch(); }), m_alarms(alarms)
{
    // m_logNotice is looked up when the log reports something, so it may be set after construction
    // or left empty.
    m_log.m_noticeHook = [this](const QString &text) {
        if (m_logNotice)
            m_logNotice(text);
    };
}

AlarmCenter::~AlarmCenter() = default;

void AlarmCenter::alarmEvents(const std::vector<AlarmEvent> &events)
{
    const std::vector<AlarmChange> changes = m_list.apply(events, m_alarms);
    record(changes);
    // Holds pointers into changes, which therefore must stay alive and unmodified until the
    // notices are sent.
    std::vector<const AlarmChange *> fresh;
    for (const AlarmChange &change : changes)
        if (change.kind == AlarmChange::Kind::Came && change.fresh)
            fresh.push_back(&change);
    if (!fresh.empty()) {
        // One bell for a pass, however many alarms came in it.
        if (m_alarms.getSoundEnabled() && m_sound)
            m_sound();
        // Three new alarms give three notices; four give a single one reading "4 neue Alarme".
        if (m_alarms.getDesktopNoticeEnabled() && m_notifier) {
            // Many at once make one notice, not a pile of them.
            if (fresh.size() <= MaxNoticesPerPass)
                for (const AlarmChange *change : fresh)
                    m_notifier->notify(AlarmLog::classText(change->alarmClass),
                                       QString::fromStdString(change->message));
            else
                m_notifier->notify(QStringLiteral("Alarm"),
                                   QStringLiteral("%1 neue Alarme").arg(fresh.size()));
        }
    }
    emit listChanged();
}

void AlarmCenter::acknowledge(int row)
{
    record(m_list.acknowledge(row, m_wallClock()));
    emit listChanged();
}

void AlarmCenter::acknowledgeAll()
{
    record(m_list.acknowledgeAll(m_wallClock()));
    emit listChanged();
}

// Empties the alarm set as well as the list, and writes nothing to the log.
void AlarmCenter::clear()
{
    m_alarms.clear();
    m_list.clear();
    emit listChanged();
}

QString AlarmCenter::statusText() const
{
    return statusText(m_list.unacknowledgedCount());
}

QString AlarmCenter::statusText(int unacknowledged)
{
    if (unacknowledged <= 0)
        return {};
    if (unacknowledged == 1)
        return QStringLiteral("1 Alarm unquittiert");
    return QStringLiteral("%1 Alarme unquittiert").arg(unacknowledged);
}

void AlarmCenter::record(const std::vector<AlarmChange> &changes)
{
    if (changes.empty())
        return;
    // The path is worked out anew for every batch, so the log follows a change of project file.
    // Without a callback it is derived from an empty name.
    m_log.setPath(AlarmLog::pathFor(m_projectFile ? m_projectFile() : QString()));
    m_log.append(changes);
}
