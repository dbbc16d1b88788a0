#pragma once

#include "core/section_object.h"

class SectionDefinition;
class SectionRegistry;

// The settings of the project as a whole, saved in their own section before the ports. The
// section is written only while a setting differs from its default, so a project that uses none
// of them is saved exactly as before they existed, and a file without the section opens with
// the defaults.
//
// One object for the program (projectSettings()); loading a section resets it to the defaults
// first, as the factory of every other kind gives a fresh object. GUI thread only.
class ProjectSettings : public SectionObject
{
public:
    // The dashboard opens locked: run mode only, no editing and no changes of the ports.
    bool getLocked() const { return m_locked; }
    void setLocked(bool locked);

    void resetToDefaults();
    bool isDefault() const { return !m_locked; }

private:
    bool m_locked = false;
};

ProjectSettings &projectSettings();

// The section "QXPROJECT" with the key "locked"; once per registry.
SectionDefinition &registerProjectSettings(SectionRegistry &sets);
SectionDefinition *projectSettingsSet();

// Whether the dashboard is locked now. The start-up decides it when a project opens, from the
// project's setting or the command line, so that ticking the setting while editing takes effect
// only the next time the project opens. GUI thread only.
bool dashboardLocked();
void setDashboardLocked(bool locked);
