#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/alarm_set.h"

// One line of the alarm list: an alarm that is active or not yet acknowledged.
struct AlarmRow
{
    int alarmId = 0;
    std::string message;
    AlarmClass alarmClass = AlarmClass::Alarm;
    bool active = false;
    bool acknowledged = false;
    int64_t cameMs = 0;
    // 0 while the alarm is active.
    int64_t wentMs = 0;
    // How often the alarm came since this line was opened.
    int count = 0;
};

// A change of the list that the log and the notices need to hear of.
struct AlarmChange
{
    enum class Kind { Came, Went, Acknowledged };
    Kind kind = Kind::Came;
    int64_t wallMs = 0;
    AlarmClass alarmClass = AlarmClass::Alarm;
    std::string message;
    // A came change that opened a line or reopened an acknowledged one: worth a sound.
    bool fresh = false;
};

// The alarm list, newest first. An alarm that comes opens a line, or counts on its line if it
// still has one (a flapping condition does not flood the list); a line stays until its alarm
// has gone and was acknowledged, in whichever order. GUI thread only.
class AlarmList
{
public:
    const std::vector<AlarmRow> &rows() const { return m_rows; }
    int unacknowledgedCount() const;
    int activeUnacknowledgedCount() const;

    // Applies the events in order; message and class are looked up in alarms (an alarm no
    // longer there keeps what its line shows). Returns the changes made.
    std::vector<AlarmChange> apply(const std::vector<AlarmEvent> &events, const AlarmSet &alarms);
    // Acknowledges the line at index (nothing when it is acknowledged already), or all lines.
    std::vector<AlarmChange> acknowledge(int index, int64_t wallMs);
    std::vector<AlarmChange> acknowledgeAll(int64_t wallMs);
    void clear() { m_rows.clear(); }

private:
    int indexOf(int alarmId) const;
    // Acknowledges one line, removing it when its alarm has gone; returns the change.
    AlarmChange acknowledgeAt(std::size_t index, int64_t wallMs);

    std::vector<AlarmRow> m_rows;
};
