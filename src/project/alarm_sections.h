#pragma once

#include <vector>

#include "project/project_file.h"

class AlarmSet;

// The alarms' sections of the project file, after the instruments: "QXNOTIFY" with the switches
// for sound and desktop notice, then one "QXALARM" per alarm. Readers that do not know them skip
// them. Registered once per process; loading adds the alarms to alarmSet().
void registerAlarmSections(SectionRegistry &sets);
// What the project file saves of the alarms: nothing for a project without alarms, so that
// its file stays as it was.
std::vector<ObjectSection> alarmFileSections(AlarmSet &alarms);
