#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "app/desktop_notifier.h"
#include "core/alarm_list.h"
#include "core/alarm_log.h"
#include "core/protocol_core.h"

// Where the alarms' state changes arrive on the GUI thread: keeps the alarm list, writes the
// log beside the project file, sounds the bell and sends a desktop notice for an alarm that is
// new to the list (each where the project switches it on), and tells the views. GUI thread only.
class AlarmCenter : public QObject, public AlarmEventSink
{
    Q_OBJECT
public:
    static constexpr std::size_t MaxNoticesPerPass = 3;

    explicit AlarmCenter(AlarmSet &alarms, QObject *parent = nullptr);
    ~AlarmCenter() override;

    AlarmSet &alarms() const { return m_alarms; }
    const AlarmList &list() const { return m_list; }

    void alarmEvents(const std::vector<AlarmEvent> &events) override;
    void acknowledge(int row);
    void acknowledgeAll();
    // A new project: no alarms, an empty list.
    void clear();

    // "2 Alarme unquittiert", "1 Alarm unquittiert", or empty.
    QString statusText() const;
    static QString statusText(int unacknowledged);

    // Wired at start-up; tests replace them. The project file decides where the log goes.
    std::function<QString()> m_projectFile;
    std::function<void()> m_sound;
    std::function<void(const QString &)> m_logNotice;
    std::unique_ptr<DesktopNotifier> m_notifier;
    // Now on the wall clock, in milliseconds; tests replace it.
    std::function<int64_t()> m_wallClock;

signals:
    // The list or its count changed.
    void listChanged();

private:
    void record(const std::vector<AlarmChange> &changes);

    AlarmSet &m_alarms;
    AlarmList m_list;
    AlarmLog m_log;
};
