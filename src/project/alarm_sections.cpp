/*
 * Connects the alarm list with the project file in both directions. Registration binds two tags to
 * accessors and keeps the resulting definitions in file-wide pointers; the save side pairs those
 * pointers with the live objects, so it yields nothing until registration has run.
 */
#include "project/alarm_sections.h"

#include "core/alarm_set.h"

namespace {
SectionDefinition *g_alarmSection = nullptr;
SectionDefinition *g_noticeSection = nullptr;
} // namespace

void registerAlarmSections(SectionRegistry &sets)
{
    // A second call would add sets that findForLine could never reach, because the first match
    // wins.
    if (g_alarmSection != nullptr)
        return;
    // Neither tag begins with the other: a line is matched by the first tag it begins with.
    SectionDefinition &notice =
        sets.createSet("QXNOTIFY", []() -> SectionObject * { return &alarmSet(); });
    notice.addBool<AlarmSet>("sound", &AlarmSet::getSoundEnabled, &AlarmSet::setSoundEnabled);
    notice.addBool<AlarmSet>("desktopNotice", &AlarmSet::getDesktopNoticeEnabled,
                             &AlarmSet::setDesktopNoticeEnabled);
    g_noticeSection = &notice;

    // Each QXALARM section adds a new alarm, whereas QXNOTIFY hands out the one existing set and
    // overwrites its switches.
    SectionDefinition &alarm =
        sets.createSet("QXALARM", []() -> SectionObject * { return &alarmSet().add(); });
    alarm.addString<Alarm>("message", &Alarm::getMessage, &Alarm::setMessage);
    alarm.addString<Alarm>("condition", &Alarm::getCondition, &Alarm::setCondition);
    alarm.addInteger<Alarm>("alarmClass", &Alarm::getAlarmClass, &Alarm::setAlarmClass);
    alarm.addReal<Alarm>("delay", &Alarm::getDelay, &Alarm::setDelay);
    alarm.addReal<Alarm>("hysteresis", &Alarm::getHysteresis, &Alarm::setHysteresis);
    g_alarmSection = &alarm;
}

std::vector<ObjectSection> alarmFileSections(AlarmSet &alarms)
{
    std::vector<ObjectSection> sections;
    if (alarms.count() == 0 || g_alarmSection == nullptr)
        return sections;
    sections.push_back({&alarms, g_noticeSection});
    // Two alarms give three sections: the switches, alarm 0, alarm 1.
    for (int i = 0; i < alarms.count(); ++i)
        sections.push_back({&alarms[i], g_alarmSection});
    return sections;
}
