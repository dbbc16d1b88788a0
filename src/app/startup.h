#pragma once

#include <QPointer>
#include <QString>

#include <memory>

class AlarmCenter;
class ChannelTable;
class ConsoleView;
class CopyPaste;
class EditLayer;
class InputWatch;
class ProjectCommands;
class MainWindow;
class SheetSelector;
class StartConnection;
class TerminalView;
class ProtocolCore;
class ViewOptions;

// The application objects that are not widgets of the main window. Created once by
// createApplicationObjects and kept until the program ends; they go before the main window
// (declared in creation order, so destroyed in reverse), and on the way out they take
// themselves out of the window's pointers.
struct AppObjects
{
    explicit AppObjects(MainWindow &form);
    ~AppObjects();
    AppObjects(const AppObjects &) = delete;
    AppObjects &operator=(const AppObjects &) = delete;

    MainWindow &m_form;
    std::unique_ptr<CopyPaste> m_copyPaste;
    std::unique_ptr<SheetSelector> m_sheetSelect;
    std::unique_ptr<ChannelTable> m_channelTable;
    std::unique_ptr<TerminalView> m_terminalView;
    std::unique_ptr<ConsoleView> m_consoleView;
    // What the project keeps of the views' options.
    std::unique_ptr<ViewOptions> m_viewOptions;
    // A widget of the run canvas; the canvas owns it.
    QPointer<EditLayer> m_editLayer;
    std::unique_ptr<AlarmCenter> m_alarmCenter;
    std::unique_ptr<ProtocolCore> m_protocolCore;
    std::unique_ptr<ProjectCommands> m_fileHandling;
    // Brings the changed marker of the window title up to date after the user's input.
    std::unique_ptr<InputWatch> m_inputWatch;
    // The connection asked for on the command line; goes first.
    std::unique_ptr<StartConnection> m_startConnection;
};

// Builds every long-lived object in its fixed order and ends in edit mode. The window is
// not shown yet; secondInit is queued for the first idle moment.
std::unique_ptr<AppObjects> createApplicationObjects(MainWindow &form);

// Runs once at the first idle moment, when the window has its final size.
void secondInit(MainWindow &form);

// The connection asked for on the command line: run mode, then the connection is tried until it
// stands (see StartConnection).
void connectAtStart(AppObjects &app);

// Loads Qt's own German texts, so that the file, colour and font dialogs and the buttons of
// message boxes speak the program's language. False when Qt's translation files are missing
// (Debian: qt6-translations-l10n); Qt's English texts stay then.
bool installQtTranslations();
