// The ribbon of the main window: one page per mode with its groups of commands.

#include <QCheckBox>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

#include "app/main_window.h"
#include "app/view_options.h"
#include "instruments/colors.h"
#include "instruments/pictures.h"
#include "instruments/rectangle_shape.h"

namespace {
// The ribbon's greys. Each has three equal bytes, so the blue-green-red order of BgrColor makes no
// difference here; a tinted value would have to be written in that order.
constexpr BgrColor RibbonColor = 0xE4E4E4;
constexpr BgrColor GroupLineColor = 0xC0C0C0;
constexpr BgrColor GroupCaptionColor = 0x686868;
constexpr BgrColor HelpTextColor = 0x404040;
constexpr BgrColor BoxColor = 0xA0A0A0;
constexpr BgrColor StatusInactive = 0x828282;
// Vertical grid shared by all pages. Two rows of buttons at y 8 and 38 with height 26 end at 34
// and 64, above the caption, which takes 70 to 86 of the ribbon's 90 pixels. A higher button or a
// third row would run into the captions.
constexpr int CaptionTop = 70;
constexpr int CaptionHeight = 16;
constexpr int ButtonHeight = 26;
// The console's and the terminal's "Aktion" group, with room for "Zeit" beside "aktiv".
constexpr int ActionGroupRight = 240;

// Colours a widget through its palette instead of a style sheet. The Button role is set along with
// Window, so that parts drawn in either role have the same ground. A child widget does not paint
// its Window colour by itself, hence the automatic fill; without it the colour would not show.
void setWindowColor(QWidget *w, BgrColor c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, toQColor(c));
    pal.setColor(QPalette::Button, toQColor(c));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// Appends a page to the stack, so the order of the calls decides the page indexes. The stack owns
// the page, and the page in turn owns whatever the builders put on it.
QWidget *newPage(QStackedWidget *notebook, const char *name)
{
    auto *page = new QWidget(notebook);
    page->setObjectName(QString::fromLatin1(name));
    setWindowColor(page, RibbonColor);
    notebook->addWidget(page);
    return page;
}

// A group of the ribbon from x left to x right: its caption below, a line at its right edge.
void group(QWidget *page, int left, int right, const QString &caption)
{
    // The caption is centred over the whole span from left to right, so both values have to be the
    // true borders of the group and not those of its buttons.
    auto *label = new QLabel(caption, page);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, toQColor(GroupCaptionColor));
    label->setPalette(pal);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(left, CaptionTop, right - left, CaptionHeight);
    // The separator is a filled shape one pixel wide without a pen, from y 4 to 86. It stands at x
    // = right, which the next group passes as its left, so neighbouring groups share one line and
    // no group draws its own left border.
    auto *line = new RectangleShape(page);
    line->setPenVisible(false);
    line->setBrushColor(GroupLineColor);
    line->setGeometry(right, 4, 1, MainWindow::RibbonHeight - 8);
}

// Places a push button at fixed page coordinates. No layout manages the ribbon, so a longer
// caption does not widen the button or move its neighbours; the width and the positions after it
// must be changed by hand.
QPushButton *button(QWidget *page, const char *name, const QString &caption, int x, int y, int w)
{
    auto *b = new QPushButton(caption, page);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, ButtonHeight);
    return b;
}

// A flat button with its picture above the caption.
QToolButton *pictureButton(QWidget *page, const char *name, const QString &caption,
                           const QString &picture, QRect bounds)
{
    auto *b = new QToolButton(page);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setIconSize(QSize(32, 32));
    // A picture that cannot be loaded is not an error: the button then keeps its caption alone and
    // stays usable.
    const QImage image = loadPicture(picture);
    if (!image.isNull())
        b->setIcon(QIcon(QPixmap::fromImage(image)));
    b->setGeometry(bounds);
    return b;
}

// A flat button without a picture. QToolButton shows its text when it has no icon, so no button
// style needs to be set here.
QToolButton *speedButton(QWidget *page, const char *name, const QString &caption, QRect bounds)
{
    auto *b = new QToolButton(page);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setAutoRaise(true);
    b->setGeometry(bounds);
    return b;
}

// A check box inside a framed box; the frame is a shape whose pen the views may colour.
RectangleShape *framedCheckBox(QWidget *page, const char *frameName, QCheckBox *&box,
                               const char *boxName, const QString &caption, QRect bounds,
                               BgrColor pen)
{
    // Hands back two widgets: the frame as the result and the check box through the reference
    // `box`, which is overwritten. A caller may ignore the result, since the page owns the frame,
    // and then the pen simply keeps the colour given here.
    auto *frame = new RectangleShape(page);
    if (frameName)
        frame->setObjectName(QString::fromLatin1(frameName));
    frame->setPenColor(pen);
    frame->setBrushColor(RibbonColor);
    frame->setGeometry(bounds);
    // The box is a child of the frame, so its position counts from the frame's corner and it moves
    // and hides with the frame. For a frame of 130 by 28 it becomes 120 by 24 at 6, 2, which
    // leaves the outline uncovered.
    box = new QCheckBox(caption, frame);
    box->setObjectName(QString::fromLatin1(boxName));
    box->setGeometry(6, 2, bounds.width() - 10, bounds.height() - 4);
    return frame;
}

// The switch of the arrival times, beside a view's "aktiv" box.
QCheckBox *timeCheckBox(QWidget *page, const char *name)
{
    auto *box = new QCheckBox(QStringLiteral("Zeit"), page);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(QStringLiteral("Ankunftszeit jeder Zeile anzeigen (hh:mm:ss.mmm)"));
    // Fits the gap in the "Aktion" group: the framed box beside it ends at x 160, this one spans
    // 170 to 232, and the group's line is at 240. Both pages that use it must keep that
    // arrangement.
    box->setGeometry(170, 8, 62, 28);
    return box;
}

// Makes a text block that looks like part of the ribbon: no frame, no scroll bars, and disabled so
// that it takes neither focus nor selection. The width in `bounds` is only an upper limit; callers
// must read the geometry of the returned widget to learn where the text ends.
QPlainTextEdit *helpText(QWidget *page, const char *name, const QStringList &lines, QRect bounds)
{
    auto *memo = new QPlainTextEdit(page);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    memo->setReadOnly(true);
    memo->setEnabled(false);
    memo->setFrameShape(QFrame::NoFrame);
    // Each entry of the list stays one line on the screen. Without wrapping and scroll bars, text
    // beyond the given width or height is simply cut off.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->document()->setDocumentMargin(0);
    QPalette pal = memo->palette();
    // The memo is disabled, so it is drawn with the Disabled colours. Setting all three groups
    // keeps the text in the help colour instead of the style's greyed one.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, toQColor(RibbonColor));
        pal.setColor(g, QPalette::Text, toQColor(HelpTextColor));
    }
    memo->setPalette(pal);
    // As wide as its longest line, so that the group ends where the text does.
    int width = 0;
    // Measured once, with the font the memo has now; a later change of font does not adjust the
    // width. A longest line of 500 pixels gives 508, the 8 being slack against clipping, while one
    // of 700 is held at the caller's limit, for example 620.
    const QFontMetrics fm(memo->font());
    for (const QString &line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    bounds.setWidth(std::min(bounds.width(), width + 8));
    memo->setGeometry(bounds);
    return memo;
}

// The help texts of the console, terminal and interface pages, line by line.
const QStringList ConsoleHelp = {
    QStringLiteral("Wenn aktiviert, zeigt die Konsole alle Werte und Zeichenketten an, die "),
    QStringLiteral("über Kanal 0 eingehen. Kanal 0 ist reserviert für die Konsole."),
    QStringLiteral("Zeilenumbrüche werden mit \"\\n\" erzeugt."),
    QStringLiteral("Bsp: \"#0F12,3;\" (=\"12,3\") oder \"#0SEins\\n;\" (=\"Eins\" mit Umbruch)")};
// One entry is one displayed line, broken by hand. The longest entry sets the width of the help
// group, so lengthening a line widens the group on the page.
const QStringList TerminalHelp = {
    QStringLiteral("Wenn aktiviert, zeigt das Terminal alle eingehenden Zeichen jener "),
    QStringLiteral("Schnittstelle an, welche in der Schnittstellenliste an erster Stelle steht."),
    QStringLiteral("Gültige Befehle werden im rechten Fenster aufgelistet."),
    QStringLiteral("Das 'x' zeigt an, dass der Befehl an ein Instrument weitergeleitet wurde.")};
const QStringList InterfaceHelp = {
    QStringLiteral("Es können mehrere Schnittstellen eingerichtet werden. Diese müssen "),
    QStringLiteral("allerdings auch verfügbar sein, sonst wird keine der Verbindungen "),
    QStringLiteral("aufgebaut.")};
} // namespace

// Creates the stack and its six pages, then fills them. It only builds: the size and place of the
// ribbon and the choice of the visible page are not set here. The widget pointers of the ribbon
// are null until this has run, so code that enables or reads the controls must come after it.
void MainWindow::buildRibbon()
{
    m_ribbon = new QStackedWidget(this);
    m_ribbon->setObjectName(QStringLiteral("Notebook1"));
    setWindowColor(m_ribbon, RibbonColor);
    m_runPage = newPage(m_ribbon, "PageRun");
    m_editPage = newPage(m_ribbon, "PageEdit");
    m_consolePage = newPage(m_ribbon, "PageConsole");
    m_terminalPage = newPage(m_ribbon, "PageTerm");
    m_interfacePage = newPage(m_ribbon, "PageInterface");
    m_alarmsPage = newPage(m_ribbon, "PageAlarms");
    // The builders take their page from the member as the parent of every control, so all pages
    // have to exist by now. Among themselves the builders do not depend on each other.
    buildPageRun();
    buildPageEdit();
    buildPageConsole();
    buildPageTerminal();
    buildPageInterface();
    buildPageAlarms();
}

// Builds the page from left to right with group borders at x 0, 110, 234, 472 and 622. The signals
// are connected last, when the members they use are set and the initial texts are in place.
void MainWindow::buildPageRun()
{
    QWidget *p = m_runPage;
    m_connectButton = button(p, "ButtonConnect", QStringLiteral("Verbinden"), 10, 8, 90);
    m_disconnectButton = button(p, "ButtonDisconnect", QStringLiteral("Trennen"), 10, 38, 90);
    group(p, 0, 110, QStringLiteral("Schnittstelle"));

    m_resetValuesButton = button(p, "ButtonValReset", QStringLiteral("Werte löschen"), 120, 8, 104);
    group(p, 110, 234, QStringLiteral("Instrumente"));

    // Each field has its blink strip just above it and its button to the right.
    struct Row
    {
        const char *label;
        const char *edit;
        const char *strip;
        const char *button;
        QString text;
        int top;
    };
    // The texts are only what the fields contain at first. With these tops the first row takes y 6
    // to 37 and the second 38 to 66, so both fit above the group caption.
    const Row rows[] = {
        {"LabelRecv", "EditSimulateRecv", "PanelRecvSimu", "BitBtnRecvSimu",
         QStringLiteral("#1F10;"), 6},
        {"LabelSend", "EditSimulateSend", "PanelSendSimu", "BitBtnSendSimu",
         QStringLiteral("#25STest;"), 38},
    };
    for (const Row &r : rows) {
        // The row is recognised by its top, so the receive row must stay first and the tops must
        // differ; with equal tops both rows would be stored in the receive members and the send
        // members would stay null.
        const bool isReceive = r.top == rows[0].top;
        auto *label =
            new QLabel(isReceive ? QStringLiteral("Eingang") : QStringLiteral("Ausgang"), p);
        label->setObjectName(QString::fromLatin1(r.label));
        label->setGeometry(244, r.top + 4, 56, 24);
        auto *strip = new QFrame(p);
        strip->setObjectName(QString::fromLatin1(r.strip));
        strip->setFrameShape(QFrame::NoFrame);
        strip->setGeometry(302, r.top, 125, 4);
        auto *edit = new QLineEdit(r.text, p);
        edit->setObjectName(QString::fromLatin1(r.edit));
        edit->setGeometry(302, r.top + 4, 125, 24);
        // Both fields pass their events through MainWindow::eventFilter before handling them, so
        // the window can react to input there without a subclass of the line edit.
        edit->installEventFilter(this);
        // This local hides the helper function button() until the end of the loop body, so the
        // helper cannot be called in here.
        auto *button = new QToolButton(p);
        button->setObjectName(QString::fromLatin1(r.button));
        button->setGeometry(432, r.top + 1, 30, 30);
        button->setIconSize(QSize(26, 26));
        if (isReceive) {
            m_simulateReceivePanel = strip;
            m_simulateReceiveEdit = edit;
            m_simulateReceiveButton = button;
        } else {
            m_simulateSendPanel = strip;
            m_simulateSendEdit = edit;
            m_simulateSendButton = button;
        }
    }
    group(p, 234, 472, QStringLiteral("Manuelle Befehle"));

    framedCheckBox(p, "CompileStateFrame", m_compileStateBox, "CheckBoxCompileState",
                   QStringLiteral("Kompilierstatus"), QRect(482, 8, 130, 28), BoxColor);
    group(p, 472, 622, QStringLiteral("Anzeige"));

    connect(m_connectButton, &QPushButton::clicked, this, &MainWindow::onConnectClicked);
    connect(m_disconnectButton, &QPushButton::clicked, this, &MainWindow::onDisconnectClicked);
    connect(m_resetValuesButton, &QPushButton::clicked, this, &MainWindow::onResetValuesClicked);
    connect(m_simulateReceiveButton, &QToolButton::clicked, this,
            &MainWindow::onSimulateReceiveClicked);
    connect(m_simulateSendButton, &QToolButton::clicked, this, &MainWindow::onSimulateSendClicked);
    // toggled also fires when code changes the state with setChecked, not just on a click, so the
    // handler runs in that case too unless the signals are blocked.
    connect(m_compileStateBox, &QCheckBox::toggled, this, &MainWindow::onCompileStateChanged);
}

// Builds the page for editing. The groups to the right of the add buttons are placed relative to
// the end of those buttons, so they move along when the number of columns changes.
void MainWindow::buildPageEdit()
{
    QWidget *p = m_editPage;
    m_deleteInstrumentButton = pictureButton(p, "ButtonDelete", QStringLiteral("Entfernen"),
                                             QStringLiteral("delete"), QRect(10, 4, 72, 62));
    group(p, 0, 92, QStringLiteral("Bearbeiten"));

    struct Addition
    {
        const char *name;
        QString caption;
    };
    // The position in this table is the index into both m_addButtons and m_addInstrument, so a
    // caption moved here alone would create another kind of instrument. If InstrumentKinds grows
    // without a new entry, the code still compiles and the extra button has no name and no
    // caption.
    const Addition adds[InstrumentKinds] = {
        {"ButtonAddGraph", QStringLiteral("+ Analoganzeige")},
        {"ButtonAddDigital", QStringLiteral("+ Digitalanzeige")},
        {"ButtonAddTimeChart", QStringLiteral("+ Zeitdiagramm")},
        {"ButtonAddMultiTimeChart", QStringLiteral("+ Mehrfachzeitdia")},
        {"ButtonAddRemoteLabel", QStringLiteral("+ Fernanzeige")},
        {"ButtonAddStringSend", QStringLiteral("+ Zeichenausgabe")},
        {"ButtonAddButton", QStringLiteral("+ Taster")},
        {"ButtonAddLed", QStringLiteral("+ Leuchtdiode")},
        {"ButtonAddFileRec", QStringLiteral("+ Dateischreiber")},
        {"ButtonAddSetPoint", QStringLiteral("+ Sollwert")},
    };
    // Columns of three, filled column by column.
    for (int i = 0; i < InstrumentKinds; ++i) {
        const auto k = static_cast<std::size_t>(i);
        auto *b = new QPushButton(adds[k].caption, p);
        b->setObjectName(QString::fromLatin1(adds[k].name));
        // i / 3 is the column and i % 3 the row. Index 4 gives column 1, row 1, thus x 242, y 27;
        // index 9 starts the fourth column at x 522, y 6. The third row ends at y 68, just above
        // the group caption.
        b->setGeometry(102 + (i / 3) * 140, 6 + (i % 3) * 21, 134, 20);
        b->setStyleSheet(QStringLiteral("text-align: left; padding-left: 6px;"));
        // The factory is looked up at the click and not now, because the start-up may fill
        // m_addInstrument after the ribbon is built. The check is needed since calling an empty
        // std::function throws. k is captured by value, as the loop variable is gone by then.
        connect(b, &QPushButton::clicked, this, [this, k] {
            if (m_addInstrument[k])
                m_addInstrument[k]();
        });
        m_addButtons[k] = b;
    }
    // Rounds the number of columns up: ten kinds give (10 + 2) / 3 = 4 columns and 4 * 140 + 104 =
    // 664, 8 pixels past the last button. Up to twelve kinds fit without a change; a thirteenth
    // opens a fifth column and moves everything to the right by 140.
    const int addEnd = ((InstrumentKinds + 2) / 3) * 140 + 104;
    group(p, 92, addEnd, QStringLiteral("Instrumente Hinzufügen"));

    m_channelListButton = button(p, "Button6", QStringLiteral("Kanalliste"), addEnd + 10, 8, 100);
    group(p, addEnd, addEnd + 120, QStringLiteral("Hilfsmittel"));

    framedCheckBox(p, "LockedOpenFrame", m_lockedOpenBox, "CheckBoxLockedOpen",
                   QStringLiteral("Gesperrt öffnen"), QRect(addEnd + 130, 8, 130, 28), BoxColor);
    m_lockedOpenBox->setToolTip(
        QStringLiteral("Das gespeicherte Projekt öffnet sich gesperrt: nur Ausführen, kein "
                       "Bearbeiten und keine Änderung der Schnittstellen. Ohne Sperre öffnen: "
                       "pultaro --unlock Projektdatei"));
    // With ten kinds this last line lies at 664 + 270 = 934, still inside the design width of 954.
    // Another column would push the group past it.
    group(p, addEnd + 120, addEnd + 270, QStringLiteral("Projekt"));

    connect(m_deleteInstrumentButton, &QToolButton::clicked, this,
            &MainWindow::onDeleteInstrumentClicked);
    // Loading a project's setting into the box with setChecked reaches this handler as well when
    // the state changes, so the handler must cope with calls that do not come from the user.
    connect(m_lockedOpenBox, &QCheckBox::toggled, this, &MainWindow::onLockedOpenChanged);
    connect(m_channelListButton, &QPushButton::clicked, this, &MainWindow::onChannelListClicked);
}

// Builds the console's page. Each group starts from the right border of the one before it, so
// widening one means changing its constant and the rest follows.
void MainWindow::buildPageConsole()
{
    QWidget *p = m_consolePage;
    // The frame is kept as a member, unlike those of the run and edit pages, so that its pen can
    // be recoloured later; it starts in the inactive grey.
    m_consoleStatusFrame =
        framedCheckBox(p, "StatusFrame1", m_consoleActiveBox, "CheckBox2",
                       QStringLiteral("Konsole aktiv"), QRect(10, 8, 150, 28), StatusInactive);
    m_consoleTimeBox = timeCheckBox(p, "CheckBoxConsoleTime");
    m_consoleClearButton =
        speedButton(p, "ButtonClear1", QStringLiteral("Anzeige Löschen"), QRect(10, 40, 150, 26));
    group(p, 0, ActionGroupRight, QStringLiteral("Aktion"));
    constexpr int LogLeft = ActionGroupRight + 10;
    m_consoleLogBox = new QCheckBox(QStringLiteral("Protokolldatei"), p);
    m_consoleLogBox->setObjectName(QStringLiteral("CheckBoxConsoleLog"));
    m_consoleLogBox->setToolTip(
        QStringLiteral("Jede Zeile der Konsole mit Datum und Uhrzeit in diese Datei schreiben"));
    m_consoleLogBox->setGeometry(LogLeft, 8, 170, 28);
    // The default name is only the initial text of the field. It is set before the signals are
    // connected, so building the page does not start any logging.
    m_consoleLogFileEdit = new QLineEdit(QString::fromUtf8(ViewOptions::DefaultLogFile), p);
    m_consoleLogFileEdit->setObjectName(QStringLiteral("EditConsoleLogFile"));
    m_consoleLogFileEdit->setToolTip(
        QStringLiteral("Ohne Ordner liegt die Datei neben dem Projekt"));
    m_consoleLogFileEdit->setGeometry(LogLeft, 40, 170, 26);
    // The field is 170 wide, plus a margin of 10 on its right: the log group runs from 240 to 250
    // + 180 = 430.
    constexpr int LogRight = LogLeft + 180;
    group(p, ActionGroupRight, LogRight, QStringLiteral("Protokoll"));
    m_consoleConnectButton =
        button(p, "ButtonConnect2", QStringLiteral("Verbinden"), LogRight + 10, 8, 90);
    m_consoleDisconnectButton =
        button(p, "ButtonDisconnect2", QStringLiteral("Trennen"), LogRight + 10, 38, 90);
    group(p, LogRight, LogRight + 110, QStringLiteral("Schnittstelle"));
    // The pointer is needed only to find out where the shortened text ends, so it stays local; the
    // page owns the widget. The group's line follows 12 pixels after the right edge, and therefore
    // the help text must be created before its group.
    const QPlainTextEdit *help =
        helpText(p, "MemoConsoleHelp", ConsoleHelp, QRect(LogRight + 122, 4, 620, 64));
    group(p, LogRight + 110, help->geometry().right() + 12, QStringLiteral("Hilfe"));

    connect(m_consoleActiveBox, &QCheckBox::toggled, this, &MainWindow::onConsoleActiveChanged);
    connect(m_consoleTimeBox, &QCheckBox::toggled, this, &MainWindow::onConsoleTimeChanged);
    connect(m_consoleLogBox, &QCheckBox::toggled, this, &MainWindow::onConsoleLogChanged);
    // editingFinished comes on Enter or when the field loses focus, not at every key, so the
    // handler does not get half-typed file names. Setting the text from code does not emit it.
    connect(m_consoleLogFileEdit, &QLineEdit::editingFinished, this,
            &MainWindow::onConsoleLogFileEdited);
    connect(m_consoleClearButton, &QToolButton::clicked, this, &MainWindow::onConsoleClearClicked);
    // The connect and disconnect buttons of this page share their handlers with the other pages,
    // so a change in a handler acts on each of them.
    connect(m_consoleConnectButton, &QPushButton::clicked, this, &MainWindow::onConnectClicked);
    connect(m_consoleDisconnectButton, &QPushButton::clicked, this,
            &MainWindow::onDisconnectClicked);
}

// Same arrangement as the console's page but without a log group, so the connection group begins
// directly at x 240 and the help text at 362.
void MainWindow::buildPageTerminal()
{
    QWidget *p = m_terminalPage;
    m_terminalStatusFrame =
        framedCheckBox(p, "StatusFrame", m_terminalActiveBox, "CheckBox1",
                       QStringLiteral("Terminal aktiv"), QRect(10, 8, 150, 28), StatusInactive);
    m_terminalTimeBox = timeCheckBox(p, "CheckBoxTerminalTime");
    m_terminalClearButton =
        speedButton(p, "ButtonClear", QStringLiteral("Anzeige Löschen"), QRect(10, 40, 150, 26));
    group(p, 0, ActionGroupRight, QStringLiteral("Aktion"));
    constexpr int PortLeft = ActionGroupRight;
    m_terminalConnectButton =
        button(p, "ButtonConnect1", QStringLiteral("Verbinden"), PortLeft + 10, 8, 90);
    m_terminalDisconnectButton =
        button(p, "ButtonDisconnect1", QStringLiteral("Trennen"), PortLeft + 10, 38, 90);
    group(p, PortLeft, PortLeft + 110, QStringLiteral("Schnittstelle"));
    // Unlike the help of the console and interface pages, this widget is kept as a member, so the
    // window can still reach it after the page is built.
    m_terminalHelp = helpText(p, "Memo3", TerminalHelp, QRect(PortLeft + 122, 4, 620, 64));
    group(p, PortLeft + 110, m_terminalHelp->geometry().right() + 12, QStringLiteral("Hilfe"));

    connect(m_terminalActiveBox, &QCheckBox::toggled, this, &MainWindow::onTerminalActiveChanged);
    connect(m_terminalTimeBox, &QCheckBox::toggled, this, &MainWindow::onTerminalTimeChanged);
    connect(m_terminalClearButton, &QToolButton::clicked, this,
            &MainWindow::onTerminalClearClicked);
    connect(m_terminalConnectButton, &QPushButton::clicked, this, &MainWindow::onConnectClicked);
    connect(m_terminalDisconnectButton, &QPushButton::clicked, this,
            &MainWindow::onDisconnectClicked);
}

// Builds the page that adds and removes ports. The buttons here only call the window's handlers;
// no port is created while building.
void MainWindow::buildPageInterface()
{
    QWidget *p = m_interfacePage;
    m_deletePortButton = pictureButton(p, "BitBtnEntf", QStringLiteral("Entfernen"),
                                       QStringLiteral("delete"), QRect(10, 4, 72, 62));
    group(p, 0, 92, QStringLiteral("Bearbeiten"));
    // The five add buttons stand 4 pixels apart with widths chosen by caption, from x 102 to 630.
    // A new kind of port needs its place here, and then the group border at 640 and the help text
    // at 652 have to move as well.
    m_addSerialPortButton = pictureButton(p, "BitBtnCom", QStringLiteral("Serielle"),
                                          QStringLiteral("44x12_COM"), QRect(102, 4, 96, 62));
    m_addUdpPortButton = pictureButton(p, "BitBtnUDP", QStringLiteral("UDP-Verbindung"),
                                       QStringLiteral("44x12_UDP"), QRect(202, 4, 110, 62));
    m_addMqttPortButton = pictureButton(p, "BitBtnMQTT", QStringLiteral("MQTT-Broker"),
                                        QStringLiteral("44x12_MQTT"), QRect(316, 4, 100, 62));
    m_addTcpPortButton = pictureButton(p, "BitBtnTCP", QStringLiteral("TCP-Verbindung"),
                                       QStringLiteral("44x12_TCP"), QRect(420, 4, 110, 62));
    m_addReplayPortButton = pictureButton(p, "BitBtnReplay", QStringLiteral("Wiedergabe"),
                                          QStringLiteral("44x12_REPLAY"), QRect(534, 4, 96, 62));
    group(p, 92, 640, QStringLiteral("Schnittstelle Hinzufügen"));
    const QPlainTextEdit *help =
        helpText(p, "MemoInterfaceHelp", InterfaceHelp, QRect(652, 4, 580, 64));
    group(p, 640, help->geometry().right() + 12, QStringLiteral("Hilfe"));

    connect(m_deletePortButton, &QToolButton::clicked, this, &MainWindow::onDeletePortClicked);
    connect(m_addSerialPortButton, &QToolButton::clicked, this,
            &MainWindow::onAddSerialPortClicked);
    connect(m_addUdpPortButton, &QToolButton::clicked, this, &MainWindow::onAddUdpPortClicked);
    connect(m_addMqttPortButton, &QToolButton::clicked, this, &MainWindow::onAddMqttPortClicked);
    connect(m_addTcpPortButton, &QToolButton::clicked, this, &MainWindow::onAddTcpPortClicked);
    connect(m_addReplayPortButton, &QToolButton::clicked, this,
            &MainWindow::onAddReplayPortClicked);
}

// Builds the smallest page: the connection pair in the same place as on the run page, and the
// button for the alarm definitions.
void MainWindow::buildPageAlarms()
{
    QWidget *p = m_alarmsPage;
    m_alarmsConnectButton = button(p, "ButtonConnect2", QStringLiteral("Verbinden"), 10, 8, 90);
    m_alarmsDisconnectButton =
        button(p, "ButtonDisconnect2", QStringLiteral("Trennen"), 10, 38, 90);
    group(p, 0, 110, QStringLiteral("Schnittstelle"));
    m_editAlarmsButton =
        button(p, "ButtonEditAlarms", QStringLiteral("Alarme bearbeiten"), 120, 8, 130);
    group(p, 110, 260, QStringLiteral("Alarme"));

    connect(m_alarmsConnectButton, &QPushButton::clicked, this, &MainWindow::onConnectClicked);
    connect(m_alarmsDisconnectButton, &QPushButton::clicked, this,
            &MainWindow::onDisconnectClicked);
    // The handler opens a dialog that is not modal, so this button stays clickable meanwhile; a
    // second click brings the open dialog to the front instead of creating another. Without an
    // alarm centre the click does nothing.
    connect(m_editAlarmsButton, &QPushButton::clicked, this, &MainWindow::onEditAlarmsClicked);
}
