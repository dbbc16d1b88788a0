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

#include "app/uMain.h"
#include "app/uResources.h"
#include "instruments/uColors.h"
#include "instruments/uShape.h"

namespace {
constexpr TColor RibbonColor = 0xE4E4E4;
constexpr TColor GroupLineColor = 0xC0C0C0;
constexpr TColor GroupCaptionColor = 0x686868;
constexpr TColor HelpTextColor = 0x404040;
constexpr TColor BoxColor = 0xA0A0A0;
constexpr TColor StatusInactive = 0x828282;
// Captions take y 70 to 85 of the 90 pixels, so the controls of a page must end above 70. The help
// texts come closest, ending at y 67.
constexpr int CaptionTop = 70;
constexpr int CaptionHeight = 16;
constexpr int ButtonHeight = 26;

void SetWindowColor(QWidget *w, TColor c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(c));
    // The button role is set as well because child widgets inherit the page's palette, so buttons
    // that use it match the ribbon. The function of the same name in uMain.cpp sets only the
    // window role; both are local to their file.
    pal.setColor(QPalette::Button, ToQColor(c));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

QWidget *NewPage(QStackedWidget *notebook, const char *name)
{
    auto *page = new QWidget(notebook);
    page->setObjectName(QString::fromLatin1(name));
    SetWindowColor(page, RibbonColor);
    // Pages are appended, so the order of the NewPage calls fixes the index of each page in the
    // notebook. The first one added becomes the current page.
    notebook->addWidget(page);
    return page;
}

// A group of the ribbon from x left to x right: its caption below, a line at its right edge.
void Group(QWidget *page, int left, int right, const QString &caption)
{
    auto *label = new QLabel(caption, page);
    QFont f = label->font();
    // The label inherits the window's 9 points, which become 7.65. This needs a font sized in
    // points, since pointSizeF returns -1 for one sized in pixels, and the window font must be set
    // before the ribbon is built.
    f.setPointSizeF(f.pointSizeF() * 0.85);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ToQColor(GroupCaptionColor));
    label->setPalette(pal);
    label->setAlignment(Qt::AlignCenter);
    // The caption is centred over the whole group: left 110 and right 234 give a label 124 pixels
    // wide starting at x 110.
    label->setGeometry(left, CaptionTop, right - left, CaptionHeight);
    auto *line = new TShape(page);
    // With the pen off, the one-pixel shape is filled by its brush alone and appears as a plain
    // line. It runs from y 4 to y 85.
    line->SetPenVisible(false);
    line->SetBrushColor(GroupLineColor);
    line->setGeometry(right, 4, 1, TMainForm::RibbonHeight - 8);
}

QPushButton *Button(QWidget *page, const char *name, const QString &caption, int x, int y, int w)
{
    auto *b = new QPushButton(caption, page);
    b->setObjectName(QString::fromLatin1(name));
    // The fixed height lets two buttons stand above each other: at y 8 and 38 they cover 8 to 33
    // and 38 to 63, clear of the caption.
    b->setGeometry(x, y, w, ButtonHeight);
    return b;
}

// A flat button with its picture above the caption.
QToolButton *PictureButton(QWidget *page, const char *name, const QString &caption,
                           const QString &picture, QRect bounds)
{
    auto *b = new QToolButton(page);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    // An upper limit: a larger picture is scaled down with its proportions kept, a smaller one is
    // not enlarged.
    b->setIconSize(QSize(32, 32));
    // A picture that cannot be loaded leaves the button with its caption only, and it still works.
    const QImage image = LoadPicture(picture);
    if (!image.isNull())
        b->setIcon(QIcon(QPixmap::fromImage(image)));
    b->setGeometry(bounds);
    return b;
}

QToolButton *SpeedButton(QWidget *page, const char *name, const QString &caption, QRect bounds)
{
    auto *b = new QToolButton(page);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setAutoRaise(true);
    b->setGeometry(bounds);
    return b;
}

// A check box inside a framed box; the frame is a shape whose pen the views may colour.
TShape *FramedCheckBox(QWidget *page, const char *frameName, QCheckBox *&box, const char *boxName,
                       const QString &caption, QRect bounds, TColor pen)
{
    // The caller gets two widgets from one call, the frame as the result and the check box through
    // the reference. The page owns the frame and the frame owns the box, so the result may be
    // ignored.
    auto *frame = new TShape(page);
    // Null is allowed and leaves the frame without an object name.
    if (frameName)
        frame->setObjectName(QString::fromLatin1(frameName));
    frame->SetPenColor(pen);
    frame->SetBrushColor(RibbonColor);
    frame->setGeometry(bounds);
    box = new QCheckBox(caption, frame);
    box->setObjectName(QString::fromLatin1(boxName));
    // Relative to the frame and smaller than it, so the border stays visible. A frame of 150 by 28
    // gets a box of 140 by 24 at 6, 2.
    box->setGeometry(6, 2, bounds.width() - 10, bounds.height() - 4);
    return frame;
}

QPlainTextEdit *HelpText(QWidget *page, const char *name, const QStringList &lines, QRect bounds)
{
    auto *memo = new QPlainTextEdit(page);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    memo->setReadOnly(true);
    // Disabled on top of read-only, so the text takes neither focus nor selection and behaves like
    // a label.
    memo->setEnabled(false);
    memo->setFrameShape(QFrame::NoFrame);
    // Line breaks come only from the list. With wrapping and both scroll bars off, text beyond the
    // bounds is cut off.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->document()->setDocumentMargin(0);
    QPalette pal = memo->palette();
    // A disabled widget is drawn with the Disabled colours, so setting only the active group would
    // leave the text in the style's greyed colour. Setting all three keeps it the same in any
    // state.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, ToQColor(RibbonColor));
        pal.setColor(g, QPalette::Text, ToQColor(HelpTextColor));
    }
    memo->setPalette(pal);
    // As wide as its longest line, so that the group ends where the text does.
    int width = 0;
    const QFontMetrics fm(memo->font());
    for (const QString &line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    // The width passed in is the upper limit. A longest line of 400 pixels in bounds of 620 gives
    // 408, while one of 700 stays at 620 and is clipped.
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
// Each entry becomes one line on the page. The longest entry decides how wide the help group gets,
// and a further line needs room in the 64 pixels of height that the page gives the text.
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

void TMainForm::BuildRibbon()
{
    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    SetWindowColor(Notebook1, RibbonColor);
    // All pages are created before any of them is filled, because the BuildPage methods take these
    // members as parents for their controls.
    PageRun = NewPage(Notebook1, "PageRun");
    PageEdit = NewPage(Notebook1, "PageEdit");
    PageConsole = NewPage(Notebook1, "PageConsole");
    PageTerm = NewPage(Notebook1, "PageTerm");
    PageInterface = NewPage(Notebook1, "PageInterface");
    BuildPageRun();
    BuildPageEdit();
    BuildPageConsole();
    BuildPageTerm();
    BuildPageInterface();
}

void TMainForm::BuildPageRun()
{
    QWidget *p = PageRun;
    ButtonConnect = Button(p, "ButtonConnect", QStringLiteral("Verbinden"), 10, 8, 90);
    ButtonDisconnect = Button(p, "ButtonDisconnect", QStringLiteral("Trennen"), 10, 38, 90);
    // Each group begins at the x where the one before ends, so the edges of this page are 110,
    // 234, 472 and 622. Widening one group means shifting all that follow, controls included.
    Group(p, 0, 110, QStringLiteral("Schnittstelle"));

    ButtonValReset = Button(p, "ButtonValReset", QStringLiteral("Werte löschen"), 120, 8, 104);
    Group(p, 110, 234, QStringLiteral("Instrumente"));

    // Each field has its blink strip just above it and its button to the right.
    struct TRow
    {
        const char *label;
        const char *edit;
        const char *strip;
        const char *button;
        QString text;
        int top;
    };
    const TRow rows[] = {
        {"LabelRecv", "EditSimulateRecv", "PanelRecvSimu", "BitBtnRecvSimu",
         QStringLiteral("#1F10;"), 6},
        {"LabelSend", "EditSimulateSend", "PanelSendSimu", "BitBtnSendSimu",
         QStringLiteral("#25STest;"), 38},
    };
    for (const TRow &r : rows) {
        // The rows are told apart by their top alone, so the two values must differ; with equal
        // tops both rows would fill the receive members and leave the send members null.
        const bool recv = r.top == rows[0].top;
        auto *label = new QLabel(recv ? QStringLiteral("Eingang") : QStringLiteral("Ausgang"), p);
        label->setObjectName(QString::fromLatin1(r.label));
        label->setGeometry(244, r.top + 4, 56, 24);
        auto *strip = new QFrame(p);
        strip->setObjectName(QString::fromLatin1(r.strip));
        strip->setFrameShape(QFrame::NoFrame);
        // The strip is 4 pixels high and the field starts right below it. For the second row, with
        // top 38, the strip covers y 38 to 41 and the field 42 to 65.
        strip->setGeometry(302, r.top, 125, 4);
        auto *edit = new QLineEdit(r.text, p);
        edit->setObjectName(QString::fromLatin1(r.edit));
        edit->setGeometry(302, r.top + 4, 125, 24);
        // Routes the key presses of the field through TMainForm::eventFilter, which handles Enter.
        edit->installEventFilter(this);
        auto *button = new QToolButton(p);
        button->setObjectName(QString::fromLatin1(r.button));
        button->setGeometry(432, r.top + 1, 30, 30);
        button->setIconSize(QSize(26, 26));
        // eventFilter compares the watched object with these members, and the connects below use
        // them, so both rows must be stored before this method ends.
        if (recv) {
            PanelRecvSimu = strip;
            EditSimulateRecv = edit;
            BitBtnRecvSimu = button;
        } else {
            PanelSendSimu = strip;
            EditSimulateSend = edit;
            BitBtnSendSimu = button;
        }
    }
    Group(p, 234, 472, QStringLiteral("Manuelle Befehle"));

    FramedCheckBox(p, "CompileStateFrame", CheckBoxCompileState, "CheckBoxCompileState",
                   QStringLiteral("Kompilierstatus"), QRect(482, 8, 130, 28), BoxColor);
    Group(p, 472, 622, QStringLiteral("Anzeige"));

    connect(ButtonConnect, &QPushButton::clicked, this, &TMainForm::ButtonConnectClick);
    connect(ButtonDisconnect, &QPushButton::clicked, this, &TMainForm::ButtonDisconnectClick);
    connect(ButtonValReset, &QPushButton::clicked, this, &TMainForm::ButtonValResetClick);
    connect(BitBtnRecvSimu, &QToolButton::clicked, this, &TMainForm::BitBtnRecvSimuClick);
    connect(BitBtnSendSimu, &QToolButton::clicked, this, &TMainForm::BitBtnSendSimuClick);
    // Toggled also fires when code changes the box, not only on a click, so the display follows
    // the box either way.
    connect(CheckBoxCompileState, &QCheckBox::toggled, this,
            &TMainForm::CheckBoxCompileStateChange);
}

void TMainForm::BuildPageEdit()
{
    QWidget *p = PageEdit;
    ButtonDelete = PictureButton(p, "ButtonDelete", QStringLiteral("Entfernen"),
                                 QStringLiteral("delete"), QRect(10, 4, 72, 62));
    Group(p, 0, 92, QStringLiteral("Bearbeiten"));

    struct TAdd
    {
        const char *name;
        QString caption;
    };
    // The position in this table is also the index into AddInstrument and AddButtons, so a new
    // order here needs the same order there. Too many entries do not compile, but a missing one
    // would leave an empty name and caption.
    const TAdd adds[InstrumentKinds] = {
        {"ButtonAddGraph", QStringLiteral("+ Analoganzeige")},
        {"ButtonAddDigital", QStringLiteral("+ Digitalanzeige")},
        {"ButtonAddTimeChart", QStringLiteral("+ Zeitdiagramm")},
        {"ButtonAddMultiTimeChart", QStringLiteral("+ Mehrfachzeitdia")},
        {"ButtonAddRemoteLabel", QStringLiteral("+ Fernanzeige")},
        {"ButtonAddStringSend", QStringLiteral("+ Zeichenausgabe")},
        {"ButtonAddButton", QStringLiteral("+ Taster")},
        {"ButtonAddLed", QStringLiteral("+ Leuchtdiode")},
        {"ButtonAddFileRec", QStringLiteral("+ Dateischreiber")},
    };
    // Three columns of three, filled column by column.
    for (int i = 0; i < InstrumentKinds; ++i) {
        const auto k = static_cast<std::size_t>(i);
        auto *b = new QPushButton(adds[k].caption, p);
        b->setObjectName(QString::fromLatin1(adds[k].name));
        // Integer division gives the column and the remainder the row: i = 5 is column 1, row 2,
        // at x 242 and y 48. The last button ends at x 515, before the group's edge at 524.
        b->setGeometry(102 + (i / 3) * 140, 6 + (i % 3) * 21, 134, 20);
        b->setStyleSheet(QStringLiteral("text-align: left; padding-left: 6px;"));
        // The index is captured by value because the loop variable is gone when the click comes.
        // The factory is looked up at that moment, so it may be installed after the ribbon is
        // built, and the test avoids the exception that calling an empty std::function throws.
        connect(b, &QPushButton::clicked, this, [this, k] {
            if (AddInstrument[k])
                AddInstrument[k]();
        });
        // EnableCommands walks this array without null checks, so every slot must be filled here.
        AddButtons[k] = b;
    }
    Group(p, 92, 524, QStringLiteral("Instrumente Hinzufügen"));

    Button6 = Button(p, "Button6", QStringLiteral("Kanalliste"), 534, 8, 100);
    Group(p, 524, 644, QStringLiteral("Hilfsmittel"));

    connect(ButtonDelete, &QToolButton::clicked, this, &TMainForm::ButtonDeleteClick);
    connect(Button6, &QPushButton::clicked, this, &TMainForm::Button6Click);
}

void TMainForm::BuildPageConsole()
{
    QWidget *p = PageConsole;
    // One call sets both members: the frame is returned and CheckBox2 is filled through the
    // reference.
    StatusFrame1 =
        FramedCheckBox(p, "StatusFrame1", CheckBox2, "CheckBox2", QStringLiteral("Konsole aktiv"),
                       QRect(10, 8, 150, 28), StatusInactive);
    ButtonClear1 =
        SpeedButton(p, "ButtonClear1", QStringLiteral("Anzeige Löschen"), QRect(10, 40, 150, 26));
    Group(p, 0, 170, QStringLiteral("Aktion"));
    ButtonConnect2 = Button(p, "ButtonConnect2", QStringLiteral("Verbinden"), 180, 8, 90);
    ButtonDisconnect2 = Button(p, "ButtonDisconnect2", QStringLiteral("Trennen"), 180, 38, 90);
    Group(p, 170, 280, QStringLiteral("Schnittstelle"));
    // Kept only as a local because just its final width is needed below; the page owns the widget.
    const QPlainTextEdit *help =
        HelpText(p, "MemoConsoleHelp", ConsoleHelp, QRect(292, 4, 620, 64));
    // The group ends 12 pixels after the right edge of the text, which depends on the font. At the
    // full width of 620 that edge is 292 + 620 - 1 = 911, so the line stands at 923.
    Group(p, 280, help->geometry().right() + 12, QStringLiteral("Hilfe"));

    connect(CheckBox2, &QCheckBox::toggled, this, &TMainForm::CheckBox2Change);
    connect(ButtonClear1, &QToolButton::clicked, this, &TMainForm::ButtonClear1Click);
    // The connect and disconnect buttons of the run, console and terminal pages share the same two
    // handlers, so a change there affects all three pages.
    connect(ButtonConnect2, &QPushButton::clicked, this, &TMainForm::ButtonConnectClick);
    connect(ButtonDisconnect2, &QPushButton::clicked, this, &TMainForm::ButtonDisconnectClick);
}

void TMainForm::BuildPageTerm()
{
    QWidget *p = PageTerm;
    StatusFrame =
        FramedCheckBox(p, "StatusFrame", CheckBox1, "CheckBox1", QStringLiteral("Terminal aktiv"),
                       QRect(10, 8, 150, 28), StatusInactive);
    ButtonClear =
        SpeedButton(p, "ButtonClear", QStringLiteral("Anzeige Löschen"), QRect(10, 40, 150, 26));
    Group(p, 0, 170, QStringLiteral("Aktion"));
    ButtonConnect1 = Button(p, "ButtonConnect1", QStringLiteral("Verbinden"), 180, 8, 90);
    ButtonDisconnect1 = Button(p, "ButtonDisconnect1", QStringLiteral("Trennen"), 180, 38, 90);
    Group(p, 170, 280, QStringLiteral("Schnittstelle"));
    // HelpText may have narrowed the field, so the group below takes its end from the resulting
    // geometry and not from the bounds passed here.
    Memo3 = HelpText(p, "Memo3", TerminalHelp, QRect(292, 4, 620, 64));
    Group(p, 280, Memo3->geometry().right() + 12, QStringLiteral("Hilfe"));

    // Connected after the box was created unchecked, so building the page does not trigger the
    // handler.
    connect(CheckBox1, &QCheckBox::toggled, this, &TMainForm::CheckBox1Change);
    connect(ButtonClear, &QToolButton::clicked, this, &TMainForm::ButtonClearClick);
    connect(ButtonConnect1, &QPushButton::clicked, this, &TMainForm::ButtonConnectClick);
    connect(ButtonDisconnect1, &QPushButton::clicked, this, &TMainForm::ButtonDisconnectClick);
}

void TMainForm::BuildPageInterface()
{
    QWidget *p = PageInterface;
    BitBtnEntf = PictureButton(p, "BitBtnEntf", QStringLiteral("Entfernen"),
                               QStringLiteral("delete"), QRect(10, 4, 72, 62));
    Group(p, 0, 92, QStringLiteral("Bearbeiten"));
    // Uses the same picture names as the port tiles, so a button and the tile for its kind of port
    // show the same image.
    BitBtnCom = PictureButton(p, "BitBtnCom", QStringLiteral("Serielle"),
                              QStringLiteral("44x12_COM"), QRect(102, 4, 96, 62));
    BitBtnUDP = PictureButton(p, "BitBtnUDP", QStringLiteral("UDP-Verbindung"),
                              QStringLiteral("44x12_UDP"), QRect(202, 4, 110, 62));
    Group(p, 92, 322, QStringLiteral("Schnittstelle Hinzufügen"));
    // The text starts 12 pixels right of the line at 322. Its limit of 580 puts the group's end at
    // 925 at most, within the design width of 954.
    const QPlainTextEdit *help =
        HelpText(p, "MemoInterfaceHelp", InterfaceHelp, QRect(334, 4, 580, 64));
    Group(p, 322, help->geometry().right() + 12, QStringLiteral("Hilfe"));

    // Connected to the window's own handlers and not to the sheet, because InterfaceTiles is still
    // null when the ribbon is built. The handlers read the pointer at each click.
    connect(BitBtnEntf, &QToolButton::clicked, this, &TMainForm::BitBtnEntfClick);
    connect(BitBtnCom, &QToolButton::clicked, this, &TMainForm::BitBtnComClick);
    connect(BitBtnUDP, &QToolButton::clicked, this, &TMainForm::BitBtnUDPClick);
}
