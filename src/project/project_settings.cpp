/*
 * Binds one program-wide settings object to its section, beside a separate flag for the lock in
 * force, which setLocked never touches.
 */
#include "project/project_settings.h"

#include "project/project_file.h"

namespace {
SectionDefinition *g_set = nullptr;
bool g_locked = false;
} // namespace

void ProjectSettings::setLocked(bool locked)
{
    m_locked = locked;
}

void ProjectSettings::resetToDefaults()
{
    setLocked(false);
}

ProjectSettings &projectSettings()
{
    static ProjectSettings settings;
    return settings;
}

SectionDefinition &registerProjectSettings(SectionRegistry &sets)
{
    using T = ProjectSettings;
    SectionDefinition &set = sets.createSet("QXPROJECT", []() -> SectionObject * {
        projectSettings().resetToDefaults();
        return &projectSettings();
    });
    set.addBool<T>("locked", &T::getLocked, &T::setLocked);
    // The set is kept by address, so it must outlive every use of projectSettingsSet(), which
    // returns null before registration.
    g_set = &set;
    return set;
}

SectionDefinition *projectSettingsSet()
{
    return g_set;
}

bool dashboardLocked()
{
    return g_locked;
}

void setDashboardLocked(bool locked)
{
    g_locked = locked;
}
