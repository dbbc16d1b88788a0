#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/section_object.h"

class SectionRegistry;
struct ObjectSection;

// The options of the terminal and console views that a project keeps: arrival times in the
// terminal's command list and in the console, and the console's log file. Every option is off
// in a new project, and a project whose options are all at their defaults writes no section,
// so that its file stays as it was.
//
// GUI thread only. The setters store the value and call m_changed, which the main window uses
// to show the options and hand them to the views.
class ViewOptions : public SectionObject
{
public:
    static constexpr const char *DefaultLogFile = "konsole.log";

    bool getTerminalTime() const { return m_terminalTime; }
    void setTerminalTime(bool on) { set(m_terminalTime, on); }
    bool getConsoleTime() const { return m_consoleTime; }
    void setConsoleTime(bool on) { set(m_consoleTime, on); }
    bool getConsoleLog() const { return m_consoleLog; }
    void setConsoleLog(bool on) { set(m_consoleLog, on); }
    // Relative names are taken in the project's folder.
    std::string getConsoleLogFile() const { return m_consoleLogFile; }
    void setConsoleLogFile(const std::string &name);

    bool isDefault() const;
    // Back to the defaults (a new project).
    void reset();
    // Calls m_changed, as a setter would: the project folder moved.
    void notifyChanged() const
    {
        if (m_changed)
            m_changed();
    }

    std::function<void()> m_changed;

private:
    template <class T> void set(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        notifyChanged();
    }

    bool m_terminalTime = false;
    bool m_consoleTime = false;
    bool m_consoleLog = false;
    std::string m_consoleLogFile = DefaultLogFile;
};

// The options the project file reads and writes; set by the start-up, null without one.
ViewOptions *currentViewOptions();
void setCurrentViewOptions(ViewOptions *options);

// Creates the section "QXVIEWS" in the set list; its factory gives the current options.
void registerViewOptionsSection(SectionRegistry &sets);
// The section to write after the instruments: none while the options are at their defaults.
std::vector<ObjectSection> viewOptionSections();
