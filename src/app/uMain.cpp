/*
 * Builds the fixed frame of the main window and turns its controls into calls on the application
 * objects. The constructor creates areas, ribbon, tool row and status display, then places them
 * and sets which commands are enabled. Application objects arrive later through public pointers,
 * so the handlers check for null before use, and EnableCommands and ArrangeControls have to run
 * again once such parts exist. In the other direction, the TTerminalHost methods bring the
 * connection state into the status display and the two text views.
 */
#include "app/uMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

#include "app/IconButton.h"
#include "app/uAbout.h"
#include "app/uConsoleSheet.h"
#include "app/uModeParts.h"
#include "app/uResources.h"
#include "app/uSheetSelect.h"
#include "app/uTabBar.h"
#include "app/uTermSheet.h"
#include "core/uConvert.h"
#include "instruments/uColors.h"
#include "instruments/uSendAnim.h"
#include "instruments/uShape.h"
#include "ports/uPorts.h"

namespace {
constexpr TColor WindowColor = 0xC0C0C0;
constexpr TColor ToolLineColor = 0xACACAC;
constexpr TColor RuleColor = 0x8F8F8F;
constexpr TColor StatusPen = 0x5A5A5A;
constexpr TColor StatusText = 0x626262;
constexpr TColor ChannelAreaColor = 0xF0F0F0;
constexpr int ToolButtonSize = 29;
// One pixel more than the button size; paintEvent draws its separator lines in that gap.
constexpr int ToolButtonStep = 30;
constexpr int StatusWidth = 100;
constexpr int StatusHeight = 22;
constexpr int StatusRightMargin = 130; // x 824 at the design width
constexpr int TabBarLeft = 120;
// At the design width of 954 the bar gets 954 - 120 - 135 = 699 pixels, which is 954 - 255.
constexpr int TabBarRightMargin = 255 - TabBarLeft; // width = window width - 255
constexpr int BlinkHeight = 6;

void SetWindowColor(QWidget *w, TColor c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(c));
    w->setPalette(pal);
    // Without this a child widget would let its parent's background show instead of the colour
    // just set.
    w->setAutoFillBackground(true);
}

QFrame *NewArea(QWidget *parent, const char *name)
{
    auto *area = new QFrame(parent);
    area->setObjectName(QString::fromLatin1(name));
    area->setFrameShape(QFrame::NoFrame);
    return area;
}
} // namespace

TMainForm::TMainForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Pultaro"));
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(9);
    setFont(f);
    SetWindowColor(this, WindowColor);
    // Qt holds the resize event of a hidden widget back until it is shown, so ArrangeControls is
    // not reached from here while its widgets are still null.
    resize(DesignWidth, DesignHeight);

    // Creation order is stacking order: the side areas lie over the sheet area, and the tab bar
    // (created by the start-up) over the rule.
    BuildAreas();
    BuildRibbon();
    BuildToolRow();
    BuildStatus();
    // These two calls come last because they use the ribbon, status and area widgets without null
    // checks.
    ArrangeControls();
    EnableCommands();
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildToolRow()
{
    // The table stores the addresses of the member pointers, so the loop can create each button
    // and fill its member in one place. The connects below need all five to be set.
    const struct
    {
        TIconButton **button;
        const char *name;
        const char *picture;
    } buttons[] = {
        {&IconButton1, "IconButton1", "new"},    {&IconButton2, "IconButton2", "open"},
        {&IconButton3, "IconButton3", "saveas"}, {&IconButton4, "IconButton4", "save"},
        {&IconButton5, "IconButton5", "about"},
    };
    int x = 0;
    for (const auto &b : buttons) {
        auto *button = new TIconButton(this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->SetAlpha(WindowColor);
        button->SetColor(WindowColor);
        button->SetPicture(LoadPicture(QString::fromLatin1(b.picture)));
        // The buttons land at x 0, 30, 60, 90 and 120. The fifth stays there only until
        // ArrangeControls moves it to the right edge, which is x 925 at the design width.
        button->setGeometry(x, 0, ToolButtonSize, ToolButtonSize);
        x += ToolButtonStep;
        *b.button = button;
    }
    connect(IconButton1, &TIconButton::clicked, this, &TMainForm::NewClick);
    connect(IconButton2, &TIconButton::clicked, this, &TMainForm::OpenClick);
    connect(IconButton3, &TIconButton::clicked, this, &TMainForm::SaveAsClick);
    connect(IconButton4, &TIconButton::clicked, this, &TMainForm::SaveClick);
    connect(IconButton5, &TIconButton::clicked, this, &TMainForm::IconButton5Click);
}

void TMainForm::BuildStatus()
{
    ConnectStatus3 = new TShape(this);
    ConnectStatus3->setObjectName(QStringLiteral("ConnectStatus3"));
    ConnectStatus3->SetPenColor(StatusPen);
    ConnectStatus3->SetBrushColor(WindowColor);
    ConnectStatus3->resize(StatusWidth, StatusHeight);

    // Label and alive mark are children of the status shape, so ArrangeControls has to move only
    // the shape.
    StatusLabel = new QLabel(QStringLiteral("Getrennt"), ConnectStatus3);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setAlignment(Qt::AlignCenter);
    StatusLabel->setGeometry(0, 0, StatusWidth, StatusHeight);
    QPalette pal = StatusLabel->palette();
    pal.setColor(QPalette::WindowText, ToQColor(StatusText));
    StatusLabel->setPalette(pal);

    Alive = new TShape(ConnectStatus3);
    Alive->setObjectName(QStringLiteral("Alive"));
    Alive->SetPenVisible(false);
    // Covers x 94 to 98 and starts at y 1, which leaves the shape's outermost pixels at the top
    // and right free for its border. It is created after the label and therefore lies over it.
    Alive->setGeometry(StatusWidth - 6, 1, 5, 5);
    Alive->hide();

    Shape8 = new TShape(this);
    Shape8->setObjectName(QStringLiteral("Shape8"));
    Shape8->SetPenVisible(false);
    Shape8->SetBrushColor(RuleColor);
}

void TMainForm::BuildAreas()
{
    // The four sheets share one cell; only one of them is visible at a time.
    Panel1 = NewArea(this, "Panel1");
    auto *grid = new QGridLayout(Panel1);
    grid->setContentsMargins(0, 0, 0, 0);

    PanelProperties = NewArea(this, "PanelProperties");

    PanelChannelArea = NewArea(this, "PanelChannelArea");
    auto *channelLayout = new QGridLayout(PanelChannelArea);
    channelLayout->setContentsMargins(0, 0, 0, 0);
    ChannelScrollBox = new QScrollArea(PanelChannelArea);
    ChannelScrollBox->setObjectName(QStringLiteral("ScrollBox1"));
    ChannelScrollBox->setFrameShape(QFrame::NoFrame);
    ChannelScrollBox->setWidgetResizable(true);
    // Created without a parent because setWidget hands it over to the scroll area, which then owns
    // it.
    auto *channelContent = new QWidget;
    SetWindowColor(channelContent, ChannelAreaColor);
    ChannelScrollBox->setWidget(channelContent);
    channelLayout->addWidget(ChannelScrollBox, 0, 0);
    // Both side areas get the same rectangle in ArrangeControls. This one is created later and
    // would cover the property panel, so it starts hidden.
    PanelChannelArea->hide();
}

void TMainForm::ArrangeControls()
{
    const int w = width();
    const int h = height();
    // The tab bar is created after this window, so the first calls find it null. The width is
    // clamped to 0 when the window is narrower than 255 pixels.
    if (TabBar)
        TabBar->setGeometry(TabBarLeft, 0, std::max(0, w - TabBarLeft - TabBarRightMargin), 30);
    ConnectStatus3->move(w - StatusRightMargin, 4);
    IconButton5->move(w - ToolButtonSize, 0);
    Shape8->setGeometry(0, RibbonTop - 1, w, 1);
    Notebook1->setGeometry(0, RibbonTop, w, RibbonHeight);
    // At the design height this is 463 - 120 = 343; a window lower than the ribbon's end gives 0
    // instead of a negative height.
    const int sheetHeight = std::max(0, h - SheetTop);
    Panel1->setGeometry(0, SheetTop, w, sheetHeight);
    PanelProperties->setGeometry(w - SideAreaWidth, SheetTop, SideAreaWidth, sheetHeight);
    PanelChannelArea->setGeometry(w - SideAreaWidth, SheetTop, SideAreaWidth, sheetHeight);
}

void TMainForm::EnableCommands()
{
    // The pointers are read once and not watched, so a part set later stays disabled until this
    // runs again. For the add buttons, an empty std::function counts as a missing part.
    ButtonDelete->setEnabled(EditMode != nullptr);
    for (std::size_t k = 0; k < AddButtons.size(); ++k)
        AddButtons[k]->setEnabled(static_cast<bool>(AddInstrument[k]));
    Button6->setEnabled(ChannelList != nullptr);
    for (QToolButton *b : {BitBtnEntf, BitBtnCom, BitBtnUDP})
        b->setEnabled(InterfaceTiles != nullptr);
    for (TIconButton *b : {IconButton1, IconButton2, IconButton3, IconButton4})
        b->setEnabled(ProjectCommands != nullptr);
    IconButton5->setEnabled(About != nullptr);
}

bool TMainForm::Connected() const
{
    return Terminal && Terminal->Connected;
}

void TMainForm::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    ArrangeControls();
}

void TMainForm::closeEvent(QCloseEvent *e)
{
    // No port stays open behind a closed window.
    if (Terminal)
        Terminal->Disconnect();
    e->accept();
}

void TMainForm::paintEvent(QPaintEvent *)
{
    // The vertical lines between the buttons of the tool row.
    QPainter p(this);
    p.setPen(ToQColor(ToolLineColor));
    for (int i = 1; i <= 4; ++i) {
        // Gives x 29, 59, 89 and 119: one line behind each of the first four buttons, the last
        // just before the tab bar at 120.
        const int x = i * ToolButtonStep - 1;
        p.drawLine(x, 0, x, ToolButtonSize - 1);
    }
}

bool TMainForm::eventFilter(QObject *watched, QEvent *e)
{
    // Enter in a field of the manual commands acts like its button and goes no further.
    if (e->type() == QEvent::KeyPress &&
        (watched == EditSimulateRecv || watched == EditSimulateSend)) {
        // Key_Return is the main key and Key_Enter the one on the keypad. Other keys fall through
        // to the base class, so typing in the field works as usual.
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == EditSimulateRecv)
                BitBtnRecvSimuClick();
            else
                BitBtnSendSimuClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TMainForm::ButtonConnectClick()
{
    if (Terminal)
        Terminal->Connect();
}

void TMainForm::ButtonDisconnectClick()
{
    if (Terminal)
        Terminal->Disconnect();
}

void TMainForm::ButtonValResetClick()
{
    ResetAllValues();
}

void TMainForm::BitBtnRecvSimuClick()
{
    if (!Terminal)
        return;
    // The array needs a name because the view below points into it and must stay valid until
    // CutUtf8 has returned.
    const QByteArray text = EditSimulateRecv->text().toUtf8();
    const std::string frame = CutUtf8(std::string_view(text.constData(), std::size_t(text.size())),
                                      TTerminal::MaxCommandBytes);
    // Stays false unless Decode sets it, and then the strip blinks as Invalid. The inner block
    // ends the guard right after decoding, before the animation and the refresh run.
    bool forwarded = false;
    {
        // The receive threads may be decoding at the same time.
        TDecodeGuard guard(*Terminal, this);
        Terminal->Decode(frame, forwarded);
    }
    TAnim::Create(PanelRecvSimu, PanelRecvSimu->width(), BlinkHeight,
                  forwarded ? TAnim::Sent : TAnim::Invalid);
    // Shows the new value at once, also without a connection.
    Terminal->RefreshTick();
}

void TMainForm::BitBtnSendSimuClick()
{
    // Connected() is true only with a non-null Terminal, so the branch can use the pointer
    // unchecked. Without a connection the text is not sent and the strip blinks as NotConnected.
    if (Connected()) {
        const QByteArray text = EditSimulateSend->text().toUtf8();
        Terminal->Send(std::string_view(text.constData(), std::size_t(text.size())));
        TAnim::Create(PanelSendSimu, PanelSendSimu->width(), BlinkHeight, TAnim::Sent);
    } else {
        TAnim::Create(PanelSendSimu, PanelSendSimu->width(), BlinkHeight, TAnim::NotConnected);
    }
}

void TMainForm::CheckBoxCompileStateChange()
{
    const bool wanted = CheckBoxCompileState->isChecked();
    // Stored before the displays are shown or hidden, so code running inside those calls already
    // sees the new choice. Without a SheetSelect, edit mode counts as off.
    CompileStateDisplay().Wanted = wanted;
    if (wanted)
        ShowCompileStateAll(Connected(), SheetSelect && SheetSelect->EditModeOn());
    else
        HideCompileStateAll();
}

void TMainForm::ButtonDeleteClick()
{
    if (EditMode)
        EditMode->DeleteSelection();
}

void TMainForm::Button6Click()
{
    if (ChannelList)
        ChannelList->Show();
}

void TMainForm::CheckBox2Change()
{
    if (!Cons)
        return;
    // The active state is set first, so the status update that follows already works with the new
    // one.
    Cons->SetActive(CheckBox2->isChecked());
    Cons->UpdateStatus(Connected());
}

void TMainForm::ButtonClear1Click()
{
    if (Cons)
        Cons->Clear();
}

void TMainForm::CheckBox1Change()
{
    // Without a terminal view the port list is not told either, even if it exists.
    if (!Term)
        return;
    const bool on = CheckBox1->isChecked();
    Term->SetActive(on);
    Term->UpdateStatus(Connected());
    if (PortList)
        PortList->SetTerminalPort(on ? 1 : 0);
}

void TMainForm::ButtonClearClick()
{
    if (Term)
        Term->Clear();
}

void TMainForm::BitBtnEntfClick()
{
    if (InterfaceTiles)
        InterfaceTiles->DeleteMarked();
}

void TMainForm::BitBtnComClick()
{
    if (InterfaceTiles)
        InterfaceTiles->AddComPort();
}

void TMainForm::BitBtnUDPClick()
{
    if (InterfaceTiles)
        InterfaceTiles->AddUDPPort();
}

void TMainForm::NewClick()
{
    if (ProjectCommands)
        ProjectCommands->NewClick();
}

void TMainForm::OpenClick()
{
    if (ProjectCommands)
        ProjectCommands->OpenClick();
}

void TMainForm::SaveAsClick()
{
    if (ProjectCommands)
        ProjectCommands->SaveAsClick();
}

void TMainForm::SaveClick()
{
    if (ProjectCommands)
        ProjectCommands->SaveClick();
}

void TMainForm::IconButton5Click()
{
    if (!About)
        return;
    About->ShowAbout();
}

void TMainForm::ShowConnectStatus(TColor brush, const QString &caption)
{
    // These setters only schedule painting for the next pass of the event loop, while repaint
    // below draws at once.
    ConnectStatus3->SetBrushColor(brush);
    StatusLabel->setText(caption);
    // Opening the ports may block for a moment; the status must show before that.
    ConnectStatus3->repaint();
    StatusLabel->repaint();
}

void TMainForm::SetAliveVisible(bool visible)
{
    Alive->setVisible(visible);
}

void TMainForm::PaintAlive(TColor brush)
{
    // Changes only the colour; whether the mark can be seen is decided separately by
    // SetAliveVisible.
    Alive->SetBrushColor(brush);
}

void TMainForm::UpdateViewStatus()
{
    // A missing Terminal is reported to both views as not connected.
    if (Term)
        Term->UpdateStatus(Connected());
    if (Cons)
        Cons->UpdateStatus(Connected());
}

void TMainForm::EndCompileState()
{
    HideCompileStateAll();
}

void TMainForm::PollStep()
{
    // Flush runs only while the view is active, so a poll step with the terminal switched off does
    // nothing.
    if (Term && Term->Active())
        Term->Flush();
}
