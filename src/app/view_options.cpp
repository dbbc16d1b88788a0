/*
 * Connects the view options to the project file's section mechanism. Two function-local statics
 * hold the state: the options object in use, which is not owned here, and the section definition
 * that registration creates. viewOptionSections returns nothing until registration has run. The
 * factory looks the current options up at call time, so they may be set before or after it.
 */
#include "app/view_options.h"

#include "project/project_file.h"

namespace {
ViewOptions *&current()
{
    static ViewOptions *options = nullptr;
    return options;
}

SectionDefinition *&section()
{
    static SectionDefinition *set = nullptr;
    return set;
}
} // namespace

void ViewOptions::setConsoleLogFile(const std::string &name)
{
    // An empty name would leave the log nowhere to go.
    set(m_consoleLogFile, name.empty() ? std::string(DefaultLogFile) : name);
}

bool ViewOptions::isDefault() const
{
    return !m_terminalTime && !m_consoleTime && !m_consoleLog && m_consoleLogFile == DefaultLogFile;
}

void ViewOptions::reset()
{
    if (isDefault())
        return;
    // Assigned directly rather than through the setters, so that four changes cause one
    // notification instead of up to four.
    m_terminalTime = false;
    m_consoleTime = false;
    m_consoleLog = false;
    m_consoleLogFile = DefaultLogFile;
    notifyChanged();
}

ViewOptions *currentViewOptions()
{
    return current();
}

void setCurrentViewOptions(ViewOptions *options)
{
    current() = options;
}

void registerViewOptionsSection(SectionRegistry &sets)
{
    // A second call adds nothing, even with another registry: the first definition stays in use.
    if (section())
        return;
    SectionDefinition &set =
        sets.createSet("QXVIEWS", []() -> SectionObject * { return currentViewOptions(); });
    set.addBool<ViewOptions>("terminalTime", &ViewOptions::getTerminalTime,
                             &ViewOptions::setTerminalTime);
    set.addBool<ViewOptions>("consoleTime", &ViewOptions::getConsoleTime,
                             &ViewOptions::setConsoleTime);
    // The file before the switch, so that loading starts the log only once, at its file.
    set.addString<ViewOptions>("consoleLogFile", &ViewOptions::getConsoleLogFile,
                               &ViewOptions::setConsoleLogFile);
    set.addBool<ViewOptions>("consoleLog", &ViewOptions::getConsoleLog,
                             &ViewOptions::setConsoleLog);
    // Only the address is kept, so the definition must stay where the registry put it.
    section() = &set;
}

std::vector<ObjectSection> viewOptionSections()
{
    ViewOptions *options = currentViewOptions();
    if (!options || !section() || options->isDefault())
        return {};
    return {ObjectSection{options, section()}};
}
