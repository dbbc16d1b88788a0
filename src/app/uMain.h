#pragma once

#include <QWidget>

#include <array>
#include <functional>

#include "core/uTerminal.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class TConsoleSheet;
class TCons;
class TEditModeIface;
class TChannelListIface;
class TFormAbout;
class TIconButton;
class TInterfaceSheetIface;
class TProjectCommandsIface;
class TPortList;
class TPropertyPanelIface;
class TRunSheet;
class TShape;
class TSheetSelect;
class TTabBar;
class TTerm;
class TTerminalSheet;

// The main window: tool row, mode tab bar, status display, the ribbon with one page per mode,
// and the areas that host the sheets, the property panel and the channel list. Its handlers
// forward to the application objects that the start-up creates and hands in through the public
// pointers below; the window owns its widgets but none of those objects. It shows the protocol
// core's state as its TTerminalHost. GUI thread only.
class TMainForm : public QWidget, public TTerminalHost
{
    Q_OBJECT
public:
    static constexpr int DesignWidth = 954;
    static constexpr int DesignHeight = 463;
    static constexpr int RibbonTop = 30;
    static constexpr int RibbonHeight = 90;
    static constexpr int SheetTop = RibbonTop + RibbonHeight;
    static constexpr int SideAreaWidth = 400;
    static constexpr int InstrumentKinds = 9;

    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Tool row and status.
    TIconButton *IconButton1 = nullptr;
    TIconButton *IconButton2 = nullptr;
    TIconButton *IconButton3 = nullptr;
    TIconButton *IconButton4 = nullptr;
    TIconButton *IconButton5 = nullptr;
    TShape *ConnectStatus3 = nullptr;
    QLabel *StatusLabel = nullptr;
    TShape *Alive = nullptr;
    TShape *Shape8 = nullptr;

    // The ribbon.
    QStackedWidget *Notebook1 = nullptr;
    QWidget *PageRun = nullptr;
    QWidget *PageEdit = nullptr;
    QWidget *PageConsole = nullptr;
    QWidget *PageTerm = nullptr;
    QWidget *PageInterface = nullptr;

    QPushButton *ButtonConnect = nullptr;
    QPushButton *ButtonDisconnect = nullptr;
    QPushButton *ButtonValReset = nullptr;
    QLineEdit *EditSimulateRecv = nullptr;
    QToolButton *BitBtnRecvSimu = nullptr;
    QFrame *PanelRecvSimu = nullptr;
    QLineEdit *EditSimulateSend = nullptr;
    QToolButton *BitBtnSendSimu = nullptr;
    QFrame *PanelSendSimu = nullptr;
    QCheckBox *CheckBoxCompileState = nullptr;

    QToolButton *ButtonDelete = nullptr;
    // "+ Analoganzeige" … "+ Dateischreiber", in the order of AddInstrument.
    std::array<QPushButton *, InstrumentKinds> AddButtons{};
    QPushButton *Button6 = nullptr;

    TShape *StatusFrame1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QToolButton *ButtonClear1 = nullptr;
    QPushButton *ButtonConnect2 = nullptr;
    QPushButton *ButtonDisconnect2 = nullptr;

    TShape *StatusFrame = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QToolButton *ButtonClear = nullptr;
    QPushButton *ButtonConnect1 = nullptr;
    QPushButton *ButtonDisconnect1 = nullptr;
    QPlainTextEdit *Memo3 = nullptr;

    QToolButton *BitBtnEntf = nullptr;
    QToolButton *BitBtnCom = nullptr;
    QToolButton *BitBtnUDP = nullptr;

    // The areas below the ribbon.
    QFrame *Panel1 = nullptr;
    QFrame *PanelProperties = nullptr;
    QFrame *PanelChannelArea = nullptr;
    QScrollArea *ChannelScrollBox = nullptr;

    // Created by the start-up; the tab bar and the sheets are children of this window.
    TTabBar *TabBar = nullptr;
    TRunSheet *RunSheet = nullptr;
    QWidget *InterfaceSheet = nullptr;
    TTerminalSheet *TerminalSheet = nullptr;
    TConsoleSheet *ConsoleSheet = nullptr;
    TFormAbout *About = nullptr;

    // Application objects, owned by the start-up.
    TTerminal *Terminal = nullptr;
    TSheetSelect *SheetSelect = nullptr;
    TTerm *Term = nullptr;
    TCons *Cons = nullptr;
    TPortList *PortList = nullptr;
    // Parts of other modules; null until they exist (see uModeParts.h).
    TEditModeIface *EditMode = nullptr;
    TPropertyPanelIface *PropertyPanel = nullptr;
    TChannelListIface *ChannelList = nullptr;
    TInterfaceSheetIface *InterfaceTiles = nullptr;
    TProjectCommandsIface *ProjectCommands = nullptr;
    // The factories of the nine kinds in the order gauge, numeric display, time chart,
    // four-curve chart, remote label, text sender, push button, LED, file recorder. Each creates
    // one instrument at 0, 0 on the run canvas.
    std::array<std::function<void()>, InstrumentKinds> AddInstrument{};

    // Enables the commands whose parts exist and disables the others.
    void EnableCommands();
    // Places every area for the current size; called on resize and once the tab bar exists.
    void ArrangeControls();

    // Handlers.
    void ButtonConnectClick();
    void ButtonDisconnectClick();
    void ButtonValResetClick();
    void BitBtnRecvSimuClick();
    void BitBtnSendSimuClick();
    void CheckBoxCompileStateChange();
    void ButtonDeleteClick();
    void Button6Click();
    void CheckBox2Change();
    void ButtonClear1Click();
    void CheckBox1Change();
    void ButtonClearClick();
    void BitBtnEntfClick();
    void BitBtnComClick();
    void BitBtnUDPClick();
    void NewClick();
    void OpenClick();
    void SaveAsClick();
    void SaveClick();
    void IconButton5Click();

    // TTerminalHost.
    void ShowConnectStatus(TColor brush, const QString &caption) override;
    void SetAliveVisible(bool visible) override;
    void PaintAlive(TColor brush) override;
    void UpdateViewStatus() override;
    void EndCompileState() override;
    void PollStep() override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void BuildToolRow();
    void BuildStatus();
    void BuildAreas();
    void BuildRibbon();
    void BuildPageRun();
    void BuildPageEdit();
    void BuildPageConsole();
    void BuildPageTerm();
    void BuildPageInterface();
    bool Connected() const;
};
