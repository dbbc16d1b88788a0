/*
 * Keeps the rows of the alarm list by replaying state events and acknowledgements on one vector.
 * apply takes the row of an event's alarm out, updates it and puts it back, on top for a came and
 * at its old place for a went. acknowledge and acknowledgeAll pick the open rows and leave the
 * change itself to acknowledgeAt.
 */
#include "core/alarm_list.h"

#include <algorithm>

int AlarmList::unacknowledgedCount() const
{
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(),
                                          [](const AlarmRow &r) { return !r.acknowledged; }));
}

int AlarmList::activeUnacknowledgedCount() const
{
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const AlarmRow &r) {
        return r.active && !r.acknowledged;
    }));
}

int AlarmList::indexOf(int alarmId) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].alarmId == alarmId)
            return static_cast<int>(i);
    return -1;
}

std::vector<AlarmChange> AlarmList::apply(const std::vector<AlarmEvent> &events,
                                          const AlarmSet &alarms)
{
    std::vector<AlarmChange> changes;
    for (const AlarmEvent &event : events) {
        // Also the row's old place, needed below to put a went row back; -1 means that the alarm
        // has no line.
        const int index = indexOf(event.alarmId);
        AlarmRow row;
        if (index >= 0) {
            row = std::move(m_rows[static_cast<std::size_t>(index)]);
            m_rows.erase(m_rows.begin() + index);
        } else {
            // A went without a line (acknowledged and gone before) changes nothing shown.
            if (event.kind == AlarmEvent::Kind::Went) {
                if (const Alarm *alarm = alarms.find(event.alarmId))
                    changes.push_back({AlarmChange::Kind::Went, event.wallMs, alarm->alarmClass(),
                                       alarm->getMessage(), false});
                continue;
            }
            row.alarmId = event.alarmId;
        }
        if (const Alarm *alarm = alarms.find(event.alarmId)) {
            row.message = alarm->getMessage();
            row.alarmClass = alarm->alarmClass();
        }
        // Built before the row is moved into the list, since it copies class and message from it.
        AlarmChange change{AlarmChange::Kind::Came, event.wallMs, row.alarmClass, row.message,
                           false};
        if (event.kind == AlarmEvent::Kind::Came) {
            // Came, went, came without an acknowledgement gives fresh true for the first came and
            // false for the second, with count 2. Had the line been acknowledged while active, a
            // further came would be fresh again.
            change.fresh = index < 0 || row.acknowledged;
            row.active = true;
            row.acknowledged = false;
            row.cameMs = event.wallMs;
            row.wentMs = 0;
            ++row.count;
            // The newest on top.
            m_rows.insert(m_rows.begin(), std::move(row));
        } else {
            change.kind = AlarmChange::Kind::Went;
            row.active = false;
            row.wentMs = event.wallMs;
            // An acknowledged row ends here by not being put back. For the last of three rows the
            // index is 2 and the erase left two rows, so begin() + 2 is the end, still a valid
            // place to insert.
            if (!row.acknowledged)
                m_rows.insert(m_rows.begin() + std::min<std::ptrdiff_t>(index, m_rows.size()),
                              std::move(row));
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

AlarmChange AlarmList::acknowledgeAt(std::size_t index, int64_t wallMs)
{
    AlarmRow &row = m_rows[index];
    row.acknowledged = true;
    // Filled before the erase below, after which row no longer refers to this line.
    AlarmChange change{AlarmChange::Kind::Acknowledged, wallMs, row.alarmClass, row.message, false};
    if (!row.active)
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
    return change;
}

std::vector<AlarmChange> AlarmList::acknowledge(int index, int64_t wallMs)
{
    if (index < 0 || index >= static_cast<int>(m_rows.size()) ||
        m_rows[static_cast<std::size_t>(index)].acknowledged)
        return {};
    return {acknowledgeAt(static_cast<std::size_t>(index), wallMs)};
}

std::vector<AlarmChange> AlarmList::acknowledgeAll(int64_t wallMs)
{
    std::vector<AlarmChange> changes;
    for (std::size_t i = 0; i < m_rows.size();) {
        if (m_rows[i].acknowledged) {
            ++i;
            continue;
        }
        // Read before acknowledgeAt, which erases a row whose alarm has gone. The next row then
        // moves up to i, so i advances only when the row stays.
        const bool stays = m_rows[i].active;
        changes.push_back(acknowledgeAt(i, wallMs));
        if (stays)
            ++i;
    }
    return changes;
}
