/*
 * Builds the main window with its tool row, status display and sheet areas, and passes clicks on
 * to the objects that do the work. The constructor creates the controls, and arrangeControls()
 * places them again at each resize. Many of the helper objects are optional pointers, so handlers
 * test them before use. Connection state, recorder trouble and alarms are stored separately and
 * merged by showStatus(), which hands the caption to placeStatus() for sizing. The lock of the
 * dashboard is decided in decideLock(), made visible by applyLock() and tested again in the
 * handlers that edit.
 */
#include "app/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

#include "app/about_window.h"
#include "app/console_sheet.h"
#include "app/icon_button.h"
#include "app/project_commands.h"
#include "app/sheet_selector.h"
#include "app/start_connection.h"
#include "app/tab_bar.h"
#include "app/terminal_sheet.h"
#include "app/view_options.h"
#include "core/conversions.h"
#include "editing/mode_parts.h"
#include "instruments/colors.h"
#include "instruments/pictures.h"
#include "instruments/project_folder.h"
#include "instruments/rectangle_shape.h"
#include "instruments/send_blink.h"
#include "ports/port.h"
#include "project/project_settings.h"

namespace {
constexpr BgrColor WindowColor = 0xC0C0C0;
constexpr BgrColor ToolLineColor = 0xACACAC;
constexpr BgrColor RuleColor = 0x8F8F8F;
constexpr BgrColor StatusPen = 0x5A5A5A;
constexpr BgrColor StatusText = 0x626262;
constexpr BgrColor StatusGood = 0x00FF00;
// Blue is the highest byte in these values: 0x00FFFF has no blue but full green and red, which
// gives yellow.
constexpr BgrColor StatusWarning = 0x00FFFF;
constexpr BgrColor ChannelAreaColor = 0xF0F0F0;
constexpr int ToolButtonSize = 29;
constexpr int ToolButtonStep = 30;
constexpr int StatusWidth = 100;
constexpr int StatusHeight = 22;
constexpr int StatusRightMargin = 130; // x 824 at the design width
constexpr int TabBarLeft = 120;
constexpr int TabBarRightMargin = 255 - TabBarLeft; // width = window width - 255
constexpr int BlinkHeight = 6;
// These are positions in the tab bar, used by applyLock() and projectOpened(). They must follow
// the order in which the tabs are added there.
constexpr int RunTab = 0;
constexpr int EditTab = 1;
constexpr int InterfaceTab = 4;
constexpr int FileButtons = 4;

// The palette colour alone is not enough: a child widget normally lets its parent show through
// until it fills its own background.
void setWindowColor(QWidget *w, BgrColor c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, toQColor(c));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

QFrame *newArea(QWidget *parent, const char *name)
{
    auto *area = new QFrame(parent);
    area->setObjectName(QString::fromLatin1(name));
    area->setFrameShape(QFrame::NoFrame);
    return area;
}
} // namespace

MainWindow::MainWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Pultaro"));
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(9);
    setFont(f);
    setWindowColor(this, WindowColor);
    // The window is not visible yet, so Qt delivers the resize event only before the first show.
    // resizeEvent() therefore does not reach arrangeControls() before the controls exist.
    resize(DesignWidth, DesignHeight);

    // Creation order is stacking order: the side areas lie over the sheet area, and the tab bar
    // (created by the start-up) over the rule.
    buildAreas();
    buildRibbon();
    buildToolRow();
    buildStatus();
    // These two calls use controls made by the build steps above, so they have to stay behind
    // them.
    arrangeControls();
    enableCommands();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolRow()
{
    const struct
    {
        IconButton **button;
        const char *name;
        const char *picture;
    } buttons[] = {
        {&m_newButton, "IconButton1", "new"},       {&m_openButton, "IconButton2", "open"},
        {&m_saveAsButton, "IconButton3", "saveas"}, {&m_saveButton, "IconButton4", "save"},
        {&m_aboutButton, "IconButton5", "about"},
    };
    // Places the buttons from left to right at x 0, 30, 60, 90 and 120. The last one, for the
    // about window, is moved to the right edge by arrangeControls().
    int x = 0;
    for (const auto &b : buttons) {
        auto *button = new IconButton(this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setAlpha(WindowColor);
        button->setColor(WindowColor);
        button->setPicture(loadPicture(QString::fromLatin1(b.picture)));
        button->setGeometry(x, 0, ToolButtonSize, ToolButtonSize);
        x += ToolButtonStep;
        *b.button = button;
    }
    connect(m_newButton, &IconButton::clicked, this, &MainWindow::onNewClicked);
    connect(m_openButton, &IconButton::clicked, this, &MainWindow::onOpenClicked);
    connect(m_saveAsButton, &IconButton::clicked, this, &MainWindow::onSaveAsClicked);
    connect(m_saveButton, &IconButton::clicked, this, &MainWindow::onSaveClicked);
    connect(m_aboutButton, &IconButton::clicked, this, &MainWindow::onAboutClicked);

    // The keys every desktop user tries first.
    const struct
    {
        QKeySequence keys;
        void (MainWindow::*handler)();
    } shortcuts[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_N), &MainWindow::onNewClicked},
        {QKeySequence(Qt::CTRL | Qt::Key_O), &MainWindow::onOpenClicked},
        {QKeySequence(Qt::CTRL | Qt::Key_S), &MainWindow::onSaveClicked},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &MainWindow::onSaveAsClicked},
    };
    // The keys call the same handlers as the buttons. They still work when a button is hidden, so
    // the lock has to be tested in the handlers and not only shown on the buttons.
    for (const auto &s : shortcuts)
        connect(new QShortcut(s.keys, this), &QShortcut::activated, this, s.handler);

    m_lockLabel = new QLabel(QStringLiteral("Gesperrt"), this);
    m_lockLabel->setObjectName(QStringLiteral("LockLabel"));
    m_lockLabel->setAlignment(Qt::AlignCenter);
    m_lockLabel->setToolTip(QStringLiteral("Das Pult ist gesperrt: nur Ausführen, kein Bearbeiten "
                                           "und keine Änderung der Schnittstellen."));
    QFont bold = m_lockLabel->font();
    bold.setBold(true);
    m_lockLabel->setFont(bold);
    // The width is 4 * 30 - 2 = 118, so the label covers x 0 to 117 and stays clear of the line
    // that paintEvent() draws at x 119.
    m_lockLabel->setGeometry(0, 0, FileButtons * ToolButtonStep - 2, ToolButtonSize);
    m_lockLabel->hide();
}

void MainWindow::buildStatus()
{
    m_connectStatus = new RectangleShape(this);
    m_connectStatus->setObjectName(QStringLiteral("ConnectStatus3"));
    m_connectStatus->setPenColor(StatusPen);
    m_connectStatus->setBrushColor(WindowColor);
    m_connectStatus->resize(StatusWidth, StatusHeight);
    // Brush and caption of the connection are kept apart from what is displayed. showStatus()
    // starts from them each time, so an added warning can disappear again without losing the
    // connection state.
    m_linkBrush = WindowColor;
    m_linkCaption = QStringLiteral("Getrennt");

    m_statusLabel = new QLabel(QStringLiteral("Getrennt"), m_connectStatus);
    m_statusLabel->setObjectName(QStringLiteral("StatusLabel"));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setGeometry(0, 0, StatusWidth, StatusHeight);
    QPalette pal = m_statusLabel->palette();
    pal.setColor(QPalette::WindowText, toQColor(StatusText));
    m_statusLabel->setPalette(pal);

    // Label and mark are children of the status shape and move with it; only their position inside
    // it has to follow a change of width, which placeStatus() does.
    m_alive = new RectangleShape(m_connectStatus);
    m_alive->setObjectName(QStringLiteral("Alive"));
    m_alive->setPenVisible(false);
    m_alive->setGeometry(StatusWidth - 6, 1, 5, 5);
    m_alive->hide();

    m_toolRowLine = new RectangleShape(this);
    m_toolRowLine->setObjectName(QStringLiteral("Shape8"));
    m_toolRowLine->setPenVisible(false);
    m_toolRowLine->setBrushColor(RuleColor);
}

void MainWindow::buildAreas()
{
    // The four sheets share one cell; only one of them is visible at a time.
    m_sheetArea = newArea(this, "Panel1");
    auto *grid = new QGridLayout(m_sheetArea);
    grid->setContentsMargins(0, 0, 0, 0);

    m_propertyArea = newArea(this, "PanelProperties");

    m_channelArea = newArea(this, "PanelChannelArea");
    auto *channelLayout = new QGridLayout(m_channelArea);
    channelLayout->setContentsMargins(0, 0, 0, 0);
    m_channelScrollArea = new QScrollArea(m_channelArea);
    m_channelScrollArea->setObjectName(QStringLiteral("ScrollBox1"));
    m_channelScrollArea->setFrameShape(QFrame::NoFrame);
    // The content widget follows the width and height of the visible area, and scroll bars appear
    // only when its minimum size no longer fits.
    m_channelScrollArea->setWidgetResizable(true);
    auto *channelContent = new QWidget;
    setWindowColor(channelContent, ChannelAreaColor);
    m_channelScrollArea->setWidget(channelContent);
    channelLayout->addWidget(m_channelScrollArea, 0, 0);
    // Starts hidden because arrangeControls() gives it the same rectangle as the property area,
    // which it would cover.
    m_channelArea->hide();
}

// Places the controls by plain arithmetic from the window size. Widths and heights that could
// become negative in a very small window are held at 0.
void MainWindow::arrangeControls()
{
    const int w = width();
    const int h = height();
    // At a window width of 1000 the bar gets 1000 - 120 - 135 = 745 pixels. It is placed before
    // placeStatus(), which reads the position of the bar to find where the tabs end.
    if (m_tabBar)
        m_tabBar->setGeometry(TabBarLeft, 0, std::max(0, w - TabBarLeft - TabBarRightMargin), 30);
    placeStatus();
    m_aboutButton->move(w - ToolButtonSize, 0);
    m_toolRowLine->setGeometry(0, RibbonTop - 1, w, 1);
    m_ribbon->setGeometry(0, RibbonTop, w, RibbonHeight);
    const int sheetHeight = std::max(0, h - SheetTop);
    m_sheetArea->setGeometry(0, SheetTop, w, sheetHeight);
    m_propertyArea->setGeometry(w - SideAreaWidth, SheetTop, SideAreaWidth, sheetHeight);
    m_channelArea->setGeometry(w - SideAreaWidth, SheetTop, SideAreaWidth, sheetHeight);
}

// Switches each command by whether the object behind it exists. It reads the pointers only at the
// moment of the call, so it has to run again after one of them is set or cleared.
void MainWindow::enableCommands()
{
    m_deleteInstrumentButton->setEnabled(m_editMode != nullptr);
    // Button k belongs to entry k of m_addInstrument, so both must keep the same order; an empty
    // entry turns its button off.
    for (std::size_t k = 0; k < m_addButtons.size(); ++k)
        m_addButtons[k]->setEnabled(static_cast<bool>(m_addInstrument[k]));
    m_channelListButton->setEnabled(m_channelList != nullptr);
    // applyLock() sets the same six buttons by the same rule. A new port button has to be added to
    // both lists, or it stays usable in one of the two cases.
    for (QToolButton *b : {m_deletePortButton, m_addSerialPortButton, m_addUdpPortButton,
                           m_addMqttPortButton, m_addTcpPortButton, m_addReplayPortButton})
        b->setEnabled(m_interfaceTiles != nullptr && !dashboardLocked());
    // The lock plays no part here, because applyLock() hides these four buttons altogether.
    for (IconButton *b : {m_newButton, m_openButton, m_saveAsButton, m_saveButton})
        b->setEnabled(m_projectCommands != nullptr);
    m_aboutButton->setEnabled(m_about != nullptr);
    m_editAlarmsButton->setEnabled(m_alarmCenter != nullptr);
}

// Without a protocol core the window counts as not connected, so callers need no test of their
// own.
bool MainWindow::connected() const
{
    return m_protocolCore && m_protocolCore->m_connected;
}

void MainWindow::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    arrangeControls();
}

// The question comes before anything is stopped: if the user cancels, the window stays open with
// its connections untouched. After that the start connection is stopped before the ports are
// closed, so that it cannot open them again in between.
void MainWindow::closeEvent(QCloseEvent *e)
{
    // A changed project is not lost without a question.
    if (m_projectCommands && !m_projectCommands->askToSaveChanges()) {
        e->ignore();
        return;
    }
    // No port stays open behind a closed window, and none is tried again.
    if (m_startConnection)
        m_startConnection->stop();
    if (m_protocolCore)
        m_protocolCore->disconnectPorts();
    // The about window goes with the main window.
    if (m_about)
        m_about->close();
    e->accept();
}

void MainWindow::paintEvent(QPaintEvent *)
{
    // The vertical lines between the buttons of the tool row.
    QPainter p(this);
    p.setPen(toQColor(ToolLineColor));
    // The lines stand at x 29, 59, 89 and 119. When locked, only the one at 119 is drawn, as the
    // right border of the lock label.
    for (int i = 1; i <= FileButtons; ++i) {
        // "Gesperrt" stands where the file buttons were.
        if (i < FileButtons && dashboardLocked())
            continue;
        const int x = i * ToolButtonStep - 1;
        p.drawLine(x, 0, x, ToolButtonSize - 1);
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *e)
{
    // Enter in a field of the manual commands acts like its button and goes no further.
    if (e->type() == QEvent::KeyPress &&
        (watched == m_simulateReceiveEdit || watched == m_simulateSendEdit)) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Key_Return is the main Enter key and Key_Enter the one on the number pad; both must be
        // tested.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_simulateReceiveEdit)
                onSimulateReceiveClicked();
            else
                onSimulateSendClicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void MainWindow::onConnectClicked()
{
    if (m_protocolCore)
        m_protocolCore->connectPorts();
}

void MainWindow::onDisconnectClicked()
{
    // The user wants no connection now: the start connection is not tried again.
    if (m_startConnection)
        m_startConnection->stop();
    if (m_protocolCore)
        m_protocolCore->disconnectPorts();
}

void MainWindow::onResetValuesClicked()
{
    resetAllValues();
}

// Sends the typed text through the same decode() that received data takes, so it needs a protocol
// core but no open connection. The text is first limited to MaxCommandBytes. What decode() reports
// in the flag selects the colour of the blink.
void MainWindow::onSimulateReceiveClicked()
{
    if (!m_protocolCore)
        return;
    const QByteArray text = m_simulateReceiveEdit->text().toUtf8();
    const std::string frame = cutUtf8(std::string_view(text.constData(), std::size_t(text.size())),
                                      ProtocolCore::MaxCommandBytes);
    // Declared outside the block because the blink needs it after the guard is gone. The block
    // keeps the guard short: it ends before the blink is made and before refreshTick() runs.
    bool forwarded = false;
    {
        // The receive threads may be decoding at the same time.
        DecodeGuard guard(*m_protocolCore, this);
        m_protocolCore->decode(frame, forwarded);
    }
    SendBlink::create(m_simulateReceivePanel, m_simulateReceivePanel->width(), BlinkHeight,
                      forwarded ? SendBlink::Sent : SendBlink::Invalid);
    // Shows the new value at once, also without a connection.
    m_protocolCore->refreshTick();
}

void MainWindow::onSimulateSendClicked()
{
    if (connected()) {
        // Held in a variable because the string_view passed to send() points into it; a temporary
        // would have to last until the call returns.
        const QByteArray text = m_simulateSendEdit->text().toUtf8();
        m_protocolCore->send(std::string_view(text.constData(), std::size_t(text.size())));
        SendBlink::create(m_simulateSendPanel, m_simulateSendPanel->width(), BlinkHeight,
                          SendBlink::Sent);
    } else {
        SendBlink::create(m_simulateSendPanel, m_simulateSendPanel->width(), BlinkHeight,
                          SendBlink::NotConnected);
    }
}

// The wish is stored in the shared display state before anything is shown or hidden, so it also
// holds for code that reads it later. Without a sheet selector, edit mode counts as off.
void MainWindow::onCompileStateChanged()
{
    const bool wanted = m_compileStateBox->isChecked();
    compileStateDisplay().wanted = wanted;
    if (wanted)
        showCompileStateAll(connected(), m_sheetSelect && m_sheetSelect->editModeOn());
    else
        hideCompileStateAll();
}

// Tests the lock itself, because enableCommands() switches this button only by whether the edit
// mode exists.
void MainWindow::onDeleteInstrumentClicked()
{
    if (m_editMode && !dashboardLocked())
        m_editMode->deleteSelection();
}

void MainWindow::onChannelListClicked()
{
    if (m_channelList && !dashboardLocked())
        m_channelList->show();
}

void MainWindow::onConsoleActiveChanged()
{
    if (!m_consoleView)
        return;
    m_consoleView->setActive(m_consoleActiveBox->isChecked());
    m_consoleView->updateStatus(connected());
}

void MainWindow::onConsoleClearClicked()
{
    if (m_consoleView)
        m_consoleView->clear();
}

// Unlike the console switch, this one reaches beyond its view: the port list is told 1 for on and
// 0 for off.
void MainWindow::onTerminalActiveChanged()
{
    if (!m_terminalView)
        return;
    const bool on = m_terminalActiveBox->isChecked();
    m_terminalView->setActive(on);
    m_terminalView->updateStatus(connected());
    if (m_portList)
        m_portList->setTerminalPort(on ? 1 : 0);
}

// Only the option is stored here. Boxes, views and log file take over the stored options in
// showViewOptions().
void MainWindow::onConsoleTimeChanged()
{
    if (m_viewOptions)
        m_viewOptions->setConsoleTime(m_consoleTimeBox->isChecked());
}

void MainWindow::onConsoleLogChanged()
{
    if (m_viewOptions)
        m_viewOptions->setConsoleLog(m_consoleLogBox->isChecked());
}

void MainWindow::onConsoleLogFileEdited()
{
    // Blanks at both ends are removed, so a name made only of blanks counts as emptied.
    if (m_viewOptions)
        m_viewOptions->setConsoleLogFile(m_consoleLogFileEdit->text().trimmed().toStdString());
    // An emptied name shows the name that is used.
    showViewOptions();
}

void MainWindow::onTerminalTimeChanged()
{
    if (m_viewOptions)
        m_viewOptions->setTerminalTime(m_terminalTimeBox->isChecked());
}

// Carries the stored options to the controls, to both views and to the log. It may be called at
// any time and returns at once when there are no options; without a console the log is left alone.
void MainWindow::showViewOptions()
{
    if (!m_viewOptions)
        return;
    const ViewOptions &o = *m_viewOptions;
    const QString file = QString::fromStdString(o.getConsoleLogFile());
    for (auto [box, on] : {std::pair{m_terminalTimeBox, o.getTerminalTime()},
                           std::pair{m_consoleTimeBox, o.getConsoleTime()},
                           std::pair{m_consoleLogBox, o.getConsoleLog()}}) {
        // Without the blocker, setChecked() could run the handler of the box and write the option
        // back while it is only being shown.
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
    // An unchanged name is not set again, because setText() would move the cursor and clear the
    // undo history of the field.
    if (m_consoleLogFileEdit->text() != file) {
        const QSignalBlocker quiet(m_consoleLogFileEdit);
        m_consoleLogFileEdit->setText(file);
    }
    if (m_terminalView)
        m_terminalView->setShowTime(o.getTerminalTime());
    if (!m_consoleView)
        return;
    m_consoleView->setShowTime(o.getConsoleTime());
    if (!o.getConsoleLog()) {
        m_consoleView->log().stop();
        return;
    }
    // A relative name belongs to the project folder. The two parts are joined without a separator,
    // so the folder has to end with one: "/p/q/" and "../logs/a.txt" give "/p/q/../logs/a.txt",
    // which cleanPath() turns into "/p/logs/a.txt". An absolute name is used as it is.
    const QString path = QFileInfo(file).isRelative() ? projectFolder() + file : file;
    m_consoleView->log().start(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

void MainWindow::onTerminalClearClicked()
{
    if (m_terminalView)
        m_terminalView->clear();
}

// The port commands test the lock here as well as on their buttons, so a call that does not come
// from a button changes nothing on a locked dashboard.
void MainWindow::onDeletePortClicked()
{
    if (m_interfaceTiles && !dashboardLocked())
        m_interfaceTiles->deleteMarked();
}

void MainWindow::onAddSerialPortClicked()
{
    if (m_interfaceTiles && !dashboardLocked())
        m_interfaceTiles->addSerialPort();
}

void MainWindow::onAddUdpPortClicked()
{
    if (m_interfaceTiles && !dashboardLocked())
        m_interfaceTiles->addUdpPort();
}

void MainWindow::onAddMqttPortClicked()
{
    if (m_interfaceTiles && !dashboardLocked())
        m_interfaceTiles->addMqttPort();
}

void MainWindow::onAddTcpPortClicked()
{
    if (m_interfaceTiles && !dashboardLocked())
        m_interfaceTiles->addTcpPort();
}

void MainWindow::onAddReplayPortClicked()
{
    if (m_interfaceTiles && !dashboardLocked())
        m_interfaceTiles->addReplayPort();
}

void MainWindow::onNewClicked()
{
    // A locked dashboard is neither replaced nor written elsewhere.
    if (m_projectCommands && !dashboardLocked())
        m_projectCommands->onNewClicked();
}

void MainWindow::onOpenClicked()
{
    // A locked dashboard is neither replaced nor written elsewhere.
    if (m_projectCommands && !dashboardLocked())
        m_projectCommands->onOpenClicked();
}

void MainWindow::onSaveAsClicked()
{
    // A locked dashboard is neither replaced nor written elsewhere.
    if (m_projectCommands && !dashboardLocked())
        m_projectCommands->onSaveAsClicked();
}

void MainWindow::onSaveClicked()
{
    // A locked dashboard is neither replaced nor written elsewhere.
    if (m_projectCommands && !dashboardLocked())
        m_projectCommands->onSaveClicked();
}

void MainWindow::onAboutClicked()
{
    if (!m_about)
        return;
    m_about->showAbout();
}

// Stores the plain connection state and lets showStatus() add recorder trouble and alarms.
// repaint() draws at once, while update() would wait for the event loop.
void MainWindow::showConnectStatus(BgrColor brush, const QString &caption)
{
    m_linkBrush = brush;
    m_linkCaption = caption;
    showStatus();
    // Opening the ports may block for a moment; the status must show before that.
    m_connectStatus->repaint();
    m_statusLabel->repaint();
}

void MainWindow::placeStatus()
{
    // A caption longer than the design width ("Keine Daten seit 12 s") widens the status to
    // the left; the right edge stays where the design puts it, clear of the "Alive" mark. It
    // never covers a tab: what does not fit is cut, the tooltip tells the whole reason.
    const int right = width() - StatusRightMargin + StatusWidth;
    // Finds the right end of the last visible tab in window coordinates. Tab positions are
    // relative to the bar, so its x is added, and QRect::right() is the last pixel inside, hence
    // the + 1. Without a bar it stays 0.
    int tabsRight = 0;
    if (m_tabBar)
        for (const QWidget *tab : m_tabBar->m_instruments)
            if (!tab->isHidden())
                tabsRight = std::max(tabsRight, m_tabBar->x() + tab->geometry().right() + 1);
    // With a window width of 1000 the right edge is 1000 - 130 + 100 = 970. Tabs ending at 700
    // leave 970 - 700 - 4 = 266 pixels, of which 250 are for text. A caption 150 pixels wide then
    // makes the status 166 wide, starting at x 804. The width never falls below StatusWidth.
    const int room = std::max(StatusWidth, right - tabsRight - 4);
    const QFontMetrics metrics = m_statusLabel->fontMetrics();
    const QString caption = metrics.elidedText(m_statusCaption, Qt::ElideRight, room - 16);
    m_statusLabel->setText(caption);
    const int statusWidth = std::max(StatusWidth, metrics.horizontalAdvance(caption) + 16);
    m_connectStatus->setGeometry(right - statusWidth, 4, statusWidth, StatusHeight);
    m_statusLabel->setGeometry(0, 0, statusWidth, StatusHeight);
    // The mark keeps its distance from the right border, so it has to move whenever the width
    // changes.
    m_alive->move(statusWidth - 6, 1);
    // Above the tab bar, whose empty right end it may now cover.
    m_connectStatus->raise();
}

// Puts the reason into the tooltip and, if it is not empty, into the console. With
// m_repeatReasonsQuietly set, the same reason twice in a row is written only once. An empty reason
// clears the tooltip and also the remembered one, so the next failure is written again even if its
// text is the same.
void MainWindow::showLinkProblem(const QString &reason)
{
    m_linkReason = reason;
    showStatusTip();
    // Must be worked out before m_lastLinkNotice is overwritten, or each reason would look like a
    // repetition.
    const bool repeated = m_repeatReasonsQuietly && reason == m_lastLinkNotice;
    m_lastLinkNotice = reason;
    if (!reason.isEmpty() && m_consoleView && !repeated)
        m_consoleView->addNotice(reason);
}

void MainWindow::onLockedOpenChanged()
{
    // Takes effect when the project opens next; now the window is being edited.
    projectSettings().setLocked(m_lockedOpenBox->isChecked());
}

// A choice from the command line wins over the project; only AsProject reads the stored setting.
// The stored setting itself is not changed.
void MainWindow::decideLock()
{
    switch (m_lockChoice) {
    case CommandLine::Lock::Locked:
        setDashboardLocked(true);
        break;
    case CommandLine::Lock::Unlocked:
        setDashboardLocked(false);
        break;
    case CommandLine::Lock::AsProject:
        setDashboardLocked(projectSettings().getLocked());
        break;
    }
    applyLock();
}

void MainWindow::projectOpened()
{
    // The lock is decided first, because it determines which tab opens: a locked dashboard starts
    // on the run tab, as its edit tab has just been hidden.
    decideLock();
    if (m_tabBar)
        m_tabBar->setActive(dashboardLocked() ? RunTab : EditTab);
}

// Brings the window into line with dashboardLocked(), in both directions, without changing the
// lock. It can be called again without harm, since it sets each state outright instead of toggling
// it.
void MainWindow::applyLock()
{
    const bool locked = dashboardLocked();
    {
        // The box shows the stored setting, which may differ from the present lock when the
        // command line decided. The blocker keeps onLockedOpenChanged() from writing the setting
        // back.
        const QSignalBlocker quiet(m_lockedOpenBox);
        m_lockedOpenBox->setChecked(projectSettings().getLocked());
    }
    if (m_tabBar) {
        m_tabBar->setTabHidden(EditTab, locked);
        m_tabBar->setTabHidden(InterfaceTab, locked);
        // Tested after both tabs are hidden: whoever was on one of them is taken to the run tab,
        // and a user on another tab stays there.
        if (locked && m_tabBar->tabHidden(m_tabBar->m_activeIndex))
            m_tabBar->setActive(RunTab);
    }
    // Unlocking does not bring these back; they stay hidden until something else shows them.
    if (locked) {
        if (m_propertyPanel)
            m_propertyPanel->hidePanel();
        if (m_channelList)
            m_channelList->hide();
    }
    for (IconButton *b : {m_newButton, m_openButton, m_saveAsButton, m_saveButton})
        b->setVisible(!locked);
    m_lockLabel->setVisible(locked);
    for (QToolButton *b : {m_deletePortButton, m_addSerialPortButton, m_addUdpPortButton,
                           m_addMqttPortButton, m_addTcpPortButton, m_addReplayPortButton})
        b->setEnabled(m_interfaceTiles != nullptr && !locked);
    setWindowTitle(projectWindowTitle(windowFilePath()));
    // Hidden tabs leave more room for the caption and shown tabs less, so the status is measured
    // again. update() then redraws the lines of the tool row, which depend on the lock.
    placeStatus();
    update();
}

// Keeps at most one entry per recorder. The pointer serves only as a key and is never followed. An
// empty status removes the entry, and a line given along with it still reaches the console.
void MainWindow::showRecordingProblem(const void *recorder, const QString &status,
                                      const QString &line)
{
    std::erase_if(m_recordingProblems,
                  [recorder](const RecordingProblem &p) { return p.recorder == recorder; });
    // A recorder that reports again moves to the end. With entries A and B, a new report from A
    // gives B, A, and the caption then shows the status of B, because showStatus() takes the first
    // one.
    if (!status.isEmpty())
        m_recordingProblems.push_back({recorder, status, line});
    if (!line.isEmpty() && m_consoleView)
        m_consoleView->addNotice(line);
    showStatus();
}

// Builds the caption in a fixed order: connection, first recorder problem, alarms. Only green is
// turned to yellow; any other colour already says something about the connection and is kept.
void MainWindow::showStatus()
{
    // Data lost while the status says "Verbunden" would go unnoticed: a recorder's trouble joins
    // the caption and turns a good status yellow.
    QString caption = m_linkCaption;
    BgrColor brush = m_linkBrush;
    if (!m_recordingProblems.empty()) {
        caption += QStringLiteral(" – ") + m_recordingProblems.front().status;
        if (brush == StatusGood)
            brush = StatusWarning;
    }
    // Unacknowledged alarms are told on every sheet, whatever the connection does.
    if (!m_alarmCaption.isEmpty()) {
        caption += QStringLiteral(" – ") + m_alarmCaption;
        if (brush == StatusGood)
            brush = StatusWarning;
    }
    m_connectStatus->setBrushColor(brush);
    m_statusCaption = caption;
    // The grey text is unreadable on the dark red of a failure.
    QPalette pal = m_statusLabel->palette();
    // lightness() runs from 0 to 255. The grey of the window, 0xC0C0C0, has 192 and keeps the grey
    // text; below 128 the text turns white. It is set both ways each time, so the text changes
    // back when the brush gets lighter.
    pal.setColor(QPalette::WindowText,
                 toQColor(brush).lightness() < 128 ? QColor(Qt::white) : toQColor(StatusText));
    m_statusLabel->setPalette(pal);
    // m_statusCaption has to be set by now, since placeStatus() cuts and measures that text and
    // not the one in the label.
    placeStatus();
    showStatusTip();
}

// Lists the reason of the connection first and then the line of each recorder problem, while the
// caption has room for only one of them. With nothing to tell, the empty text removes the tooltip.
void MainWindow::showStatusTip()
{
    QStringList lines;
    if (!m_linkReason.isEmpty())
        lines << m_linkReason;
    for (const RecordingProblem &p : m_recordingProblems)
        lines << p.line;
    const QString tip = lines.join(QLatin1Char('\n'));
    m_statusLabel->setToolTip(tip);
    m_connectStatus->setToolTip(tip);
}

void MainWindow::setAliveVisible(bool visible)
{
    m_alive->setVisible(visible);
}

void MainWindow::paintAlive(BgrColor brush)
{
    m_alive->setBrushColor(brush);
}

void MainWindow::updateViewStatus()
{
    if (m_terminalView)
        m_terminalView->updateStatus(connected());
    if (m_consoleView)
        m_consoleView->updateStatus(connected());
}

// Takes the displays away but leaves the check box and the stored wish as they are, unlike
// switching the box off.
void MainWindow::endCompileState()
{
    hideCompileStateAll();
}

// Gives an active terminal the chance to flush its waiting output; an inactive one is left alone.
void MainWindow::pollStep()
{
    if (m_terminalView && m_terminalView->active())
        m_terminalView->flushWhenDue();
}
