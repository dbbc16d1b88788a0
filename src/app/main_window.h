#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

#include "app/command_line.h"
#include "core/protocol_core.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class AlarmCenter;
class AlarmDialog;
class AlarmSheet;
class ConsoleSheet;
class ConsoleView;
class EditModeInterface;
class ChannelListInterface;
class AboutWindow;
class IconButton;
class InterfaceSheetInterface;
class ProjectCommandsInterface;
class PortList;
class PropertyPanelInterface;
class RunSheet;
class RectangleShape;
class SheetSelector;
class StartConnection;
class TabBar;
class TerminalView;
class ViewOptions;
class TerminalSheet;

// The main window: tool row, mode tab bar, status display, the ribbon with one page per mode,
// and the areas that host the sheets, the property panel and the channel list. Its handlers
// forward to the application objects that the start-up creates and hands in through the public
// pointers below; the window owns its widgets but none of those objects. It shows the protocol
// core's state as its ProtocolCoreHost. GUI thread only.
class MainWindow : public QWidget, public ProtocolCoreHost
{
    Q_OBJECT
public:
    static constexpr int DesignWidth = 954;
    static constexpr int DesignHeight = 463;
    static constexpr int RibbonTop = 30;
    static constexpr int RibbonHeight = 90;
    static constexpr int SheetTop = RibbonTop + RibbonHeight;
    static constexpr int SideAreaWidth = 400;
    static constexpr int InstrumentKinds = 10;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Tool row and status.
    IconButton *m_newButton = nullptr;
    IconButton *m_openButton = nullptr;
    IconButton *m_saveAsButton = nullptr;
    IconButton *m_saveButton = nullptr;
    IconButton *m_aboutButton = nullptr;
    RectangleShape *m_connectStatus = nullptr;
    QLabel *m_statusLabel = nullptr;
    // The whole status caption; the label shows it shortened where it would cover a tab.
    QString m_statusCaption = QStringLiteral("Getrennt");
    RectangleShape *m_alive = nullptr;
    RectangleShape *m_toolRowLine = nullptr;
    // Takes the place of the file buttons while the dashboard is locked.
    QLabel *m_lockLabel = nullptr;

    // The ribbon.
    QStackedWidget *m_ribbon = nullptr;
    QWidget *m_runPage = nullptr;
    QWidget *m_editPage = nullptr;
    QWidget *m_consolePage = nullptr;
    QWidget *m_terminalPage = nullptr;
    QWidget *m_interfacePage = nullptr;
    QWidget *m_alarmsPage = nullptr;

    QPushButton *m_connectButton = nullptr;
    QPushButton *m_disconnectButton = nullptr;
    QPushButton *m_resetValuesButton = nullptr;
    QLineEdit *m_simulateReceiveEdit = nullptr;
    QToolButton *m_simulateReceiveButton = nullptr;
    QFrame *m_simulateReceivePanel = nullptr;
    QLineEdit *m_simulateSendEdit = nullptr;
    QToolButton *m_simulateSendButton = nullptr;
    QFrame *m_simulateSendPanel = nullptr;
    QCheckBox *m_compileStateBox = nullptr;

    QToolButton *m_deleteInstrumentButton = nullptr;
    // "+ Analoganzeige" … "+ Sollwert", in the order of m_addInstrument.
    std::array<QPushButton *, InstrumentKinds> m_addButtons{};
    QPushButton *m_channelListButton = nullptr;
    // The project's setting that it opens locked.
    QCheckBox *m_lockedOpenBox = nullptr;

    RectangleShape *m_consoleStatusFrame = nullptr;
    QCheckBox *m_consoleActiveBox = nullptr;
    QCheckBox *m_consoleTimeBox = nullptr;
    QCheckBox *m_consoleLogBox = nullptr;
    QLineEdit *m_consoleLogFileEdit = nullptr;
    QToolButton *m_consoleClearButton = nullptr;
    QPushButton *m_consoleConnectButton = nullptr;
    QPushButton *m_consoleDisconnectButton = nullptr;

    RectangleShape *m_terminalStatusFrame = nullptr;
    QCheckBox *m_terminalActiveBox = nullptr;
    QCheckBox *m_terminalTimeBox = nullptr;
    QToolButton *m_terminalClearButton = nullptr;
    QPushButton *m_terminalConnectButton = nullptr;
    QPushButton *m_terminalDisconnectButton = nullptr;
    QPlainTextEdit *m_terminalHelp = nullptr;

    QToolButton *m_deletePortButton = nullptr;
    QToolButton *m_addSerialPortButton = nullptr;
    QToolButton *m_addUdpPortButton = nullptr;
    QToolButton *m_addMqttPortButton = nullptr;
    QToolButton *m_addTcpPortButton = nullptr;

    QPushButton *m_alarmsConnectButton = nullptr;
    QPushButton *m_alarmsDisconnectButton = nullptr;
    QPushButton *m_editAlarmsButton = nullptr;
    QPointer<AlarmDialog> m_alarmDialog;
    QToolButton *m_addReplayPortButton = nullptr;

    // The areas below the ribbon.
    QFrame *m_sheetArea = nullptr;
    QFrame *m_propertyArea = nullptr;
    QFrame *m_channelArea = nullptr;
    QScrollArea *m_channelScrollArea = nullptr;

    // Created by the start-up; the tab bar and the sheets are children of this window.
    TabBar *m_tabBar = nullptr;
    RunSheet *m_runSheet = nullptr;
    QWidget *m_interfaceSheet = nullptr;
    TerminalSheet *m_terminalSheet = nullptr;
    ConsoleSheet *m_consoleSheet = nullptr;
    AlarmSheet *m_alarmSheet = nullptr;
    AboutWindow *m_about = nullptr;

    // Application objects, owned by the start-up.
    ProtocolCore *m_protocolCore = nullptr;
    SheetSelector *m_sheetSelect = nullptr;
    TerminalView *m_terminalView = nullptr;
    ConsoleView *m_consoleView = nullptr;
    PortList *m_portList = nullptr;
    AlarmCenter *m_alarmCenter = nullptr;
    ViewOptions *m_viewOptions = nullptr;
    // Parts of other modules; null until they exist (see editing/mode_parts.h).
    EditModeInterface *m_editMode = nullptr;
    PropertyPanelInterface *m_propertyPanel = nullptr;
    ChannelListInterface *m_channelList = nullptr;
    InterfaceSheetInterface *m_interfaceTiles = nullptr;
    ProjectCommandsInterface *m_projectCommands = nullptr;
    // The connection asked for at start while it is being tried; null otherwise.
    StartConnection *m_startConnection = nullptr;
    // While the start connection is tried, a reason is said in the console once, not at every
    // attempt.
    bool m_repeatReasonsQuietly = false;
    // How the command line decided the lock; AsProject: the project's setting decides.
    CommandLine::Lock m_lockChoice = CommandLine::Lock::AsProject;
    // The factories of the kinds in the order gauge, numeric display, time chart, four-curve
    // chart, remote label, text sender, push button, LED, file recorder, set-point. Each creates
    // one instrument at 0, 0 on the run canvas.
    std::array<std::function<void()>, InstrumentKinds> m_addInstrument{};

    // Enables the commands whose parts exist and disables the others.
    void enableCommands();
    // Places every area for the current size; called on resize and once the tab bar exists.
    void arrangeControls();

    // A project was opened or made anew: the lock is decided (command line, else the project's
    // setting) and applied; an unlocked project goes to edit mode, a locked one to run mode.
    void projectOpened();
    // Decides and applies the lock without changing the mode unless the mode is locked away.
    void decideLock();
    // Shows and hides what the lock takes away: the edit and interface tabs, the file buttons
    // (with "Gesperrt" in their place), the property panel; the window title says it.
    void applyLock();

    // Handlers.
    void onConnectClicked();
    void onDisconnectClicked();
    void onResetValuesClicked();
    void onSimulateReceiveClicked();
    void onSimulateSendClicked();
    void onCompileStateChanged();
    void onDeleteInstrumentClicked();
    void onChannelListClicked();
    void onConsoleActiveChanged();
    void onConsoleClearClicked();
    void onTerminalActiveChanged();
    void onTerminalClearClicked();
    void onConsoleTimeChanged();
    void onConsoleLogChanged();
    void onConsoleLogFileEdited();
    void onTerminalTimeChanged();
    // Shows the view options in their controls and hands them to the views: the arrival times
    // and the console's log, its file taken in the project's folder.
    void showViewOptions();
    void onDeletePortClicked();
    void onAddSerialPortClicked();
    void onAddUdpPortClicked();
    void onAddMqttPortClicked();
    void onAddTcpPortClicked();
    void onAddReplayPortClicked();
    void onNewClicked();
    void onOpenClicked();
    void onSaveAsClicked();
    void onSaveClicked();
    void onAboutClicked();
    // Opens the dialog "Alarme"; what it holds when accepted becomes the project's alarms.
    void onEditAlarmsClicked();
    // The number of unacknowledged alarms joins the status caption on every sheet.
    void showAlarmStatus(const QString &text);
    void onLockedOpenChanged();

    // ProtocolCoreHost.
    void showConnectStatus(BgrColor brush, const QString &caption) override;
    void showLinkProblem(const QString &reason) override;
    // A recorder that cannot write its file: `status` joins the connection status while it lasts
    // (empty: that recorder writes again), `line` goes to the console (empty: nothing to say).
    void showRecordingProblem(const void *recorder, const QString &status, const QString &line);
    // Sizes the status to its caption and places it at the top right.
    void placeStatus();
    void setAliveVisible(bool visible) override;
    void paintAlive(BgrColor brush) override;
    void updateViewStatus() override;
    void endCompileState() override;
    void pollStep() override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildToolRow();
    void buildStatus();
    void buildAreas();
    void buildRibbon();
    void buildPageRun();
    void buildPageEdit();
    void buildPageConsole();
    void buildPageTerminal();
    void buildPageInterface();
    void buildPageAlarms();
    void applyAlarmDialog();
    bool connected() const;
    // The status as the connection and the recorders report it.
    void showStatus();
    void showStatusTip();

    struct RecordingProblem
    {
        const void *recorder;
        QString status;
        QString line;
    };
    BgrColor m_linkBrush = 0;
    QString m_linkCaption;
    QString m_linkReason;
    QString m_alarmCaption;
    QString m_lastLinkNotice;
    std::vector<RecordingProblem> m_recordingProblems;
};
