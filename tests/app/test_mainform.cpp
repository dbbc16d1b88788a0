/*
 * Drives the main window through its own controls and checks what the user would see, while a test
 * port list stands in for real connections. The fixture builds a fresh form, its application
 * objects and one instrument per test; a test then switches tabs, clicks buttons or types frames,
 * and reads back widgets, channel values and the records kept by the doubles. Input is delivered
 * by direct calls and synchronous events, so results can be checked on the next line. Blink
 * animations and the compile-state display live outside the form, which is why both are cleaned up
 * between tests.
 */
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/IconButton.h"
#include "app/uConsoleSheet.h"
#include "app/uInit.h"
#include "app/uMain.h"
#include "app/uRunSheet.h"
#include "app/uSheetSelect.h"
#include "app/uTabBar.h"
#include "app/uTermSheet.h"
#include "instruments/uSendAnim.h"
#include "instruments/uShape.h"
#include "test_elements.h"

namespace {

// Colour values hold blue in the high byte, green in the middle and red in the low byte, so
// 0x0000FF is red and 0x00FFFF is red plus green, that is yellow. The hex literals in the tests
// below read the same way.
constexpr TColor Green = 0x008000;
constexpr TColor Yellow = 0x00FFFF;
constexpr TColor Red = 0x0000FF;

// Records whether a key press got past the field it was typed into.
class KeySpy : public QObject
{
public:
    // Installed on a parent of an input field, this sees a key press only when the field has
    // ignored it, because Qt then offers the event to the parent widget.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress)
            ++keys;
        // Returning false lets the event go on to its target, so counting doesn't change the
        // behaviour under test.
        return false;
    }
    int keys = 0;
};

// The whole start-up on a window that is never shown, with one recording instrument on
// channel 5 and a test double as the port list.
class MainFormTest : public ::testing::Test
{
protected:
    // The order matters: the application objects are created from an existing form, and the port
    // list is attached through the form's Terminal. A test therefore starts unconnected, with the
    // form in the state start-up left it in.
    void SetUp() override
    {
        // This state is reached through a function and is not owned by the form, so a value left
        // by an earlier test would leak into this one without the reset.
        CompileStateDisplay() = {};
        form = std::make_unique<TMainForm>();
        objects = CreateApplicationObjects(*form);
        element = std::make_unique<TRecordingElement>(1, "#5");
        form->Terminal->SetPorts(&ports);
    }

    // Tears down in the reverse order of SetUp. The form has to go here rather than in the
    // fixture's destructor: ports is declared last and would be destroyed first, while Terminal
    // still holds its address.
    void TearDown() override
    {
        // Must run while the form still exists, because the blink bars are children of its panels.
        EndBlinks();
        element.reset();
        objects.reset();
        form.reset();
        CompileStateDisplay() = {};
    }

    // Looks a control up by object name at any depth below the form. A miss is recorded as a
    // non-fatal failure and returns null, so a caller that dereferences the result has to check it
    // first.
    template <typename T> T *Find(const char *name) const
    {
        T *w = form->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The colour of the newest blink bar on a strip.
    static TColor BlinkColor(QWidget *strip)
    {
        // Children are listed in the order they were added, so the last shape found is the most
        // recent bar. With no bar the result is 0xFFFFFFFF, which equals none of the three blink
        // colours and makes the comparison fail instead of crashing.
        const QList<TShape *> bars = strip->findChildren<TShape *>();
        return bars.isEmpty() ? 0xFFFFFFFFu : bars.last()->BrushColor();
    }

    static int Blinks(QWidget *strip) { return int(strip->findChildren<TShape *>().size()); }

    static void EndBlinks()
    {
        // Six ticks end a bar; the animation object goes with the deferred deletes.
        for (int i = 0; i < 6; ++i)
            TAnim::TickAll();
        // Deferred deletes normally wait for the event loop, which these tests don't enter. They
        // are delivered by hand here; the null receiver means for all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Sends the key straight to the widget, so neither focus nor a visible window is needed.
    // sendEvent returns only after the event is handled and doesn't take ownership, which is why
    // the event can live on the stack.
    static void PressEnter(QWidget *w)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(w, &press);
    }

    // Simulates incoming data the way a user does: the text replaces the field's content and Enter
    // submits it.
    void Receive(const QString &text)
    {
        form->EditSimulateRecv->setText(text);
        PressEnter(form->EditSimulateRecv);
    }

    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TAppObjects> objects;
    std::unique_ptr<TRecordingElement> element;
    TTestPorts ports;
};

TEST_F(MainFormTest, EveryNamedControlCarriesItsName)
{
    const char *names[] = {"IconButton1",
                           "IconButton2",
                           "IconButton3",
                           "IconButton4",
                           "IconButton5",
                           "ConnectStatus3",
                           "StatusLabel",
                           "Alive",
                           "Shape8",
                           "Notebook1",
                           "PageRun",
                           "PageEdit",
                           "PageConsole",
                           "PageTerm",
                           "PageInterface",
                           "ButtonConnect",
                           "ButtonDisconnect",
                           "ButtonValReset",
                           "EditSimulateRecv",
                           "BitBtnRecvSimu",
                           "PanelRecvSimu",
                           "EditSimulateSend",
                           "BitBtnSendSimu",
                           "PanelSendSimu",
                           "CheckBoxCompileState",
                           "ButtonDelete",
                           "ButtonAddGraph",
                           "ButtonAddDigital",
                           "ButtonAddTimeChart",
                           "ButtonAddMultiTimeChart",
                           "ButtonAddRemoteLabel",
                           "ButtonAddStringSend",
                           "ButtonAddButton",
                           "ButtonAddLed",
                           "ButtonAddFileRec",
                           "Button6",
                           "StatusFrame1",
                           "CheckBox2",
                           "ButtonClear1",
                           "ButtonConnect2",
                           "ButtonDisconnect2",
                           "StatusFrame",
                           "CheckBox1",
                           "ButtonClear",
                           "ButtonConnect1",
                           "ButtonDisconnect1",
                           "Memo3",
                           "BitBtnEntf",
                           "BitBtnCom",
                           "BitBtnUDP",
                           "Panel1",
                           "PanelProperties",
                           "PanelChannelArea",
                           "TabBar",
                           "RunSheet",
                           "InterfaceSheet",
                           "TerminalSheet",
                           "ConsoleSheet"};
    // Find reports a missing name without stopping, so one run lists all the names that are
    // absent.
    for (const char *name : names)
        Find<QWidget>(name);
    // Both sheets own a control called Memo1, so the search starts at the sheet; from the form it
    // would find just one of the two. The casts give the braced list a single element type.
    for (QWidget *sheet :
         {static_cast<QWidget *>(form->TerminalSheet), static_cast<QWidget *>(form->ConsoleSheet)})
        EXPECT_NE(sheet->findChild<QPlainTextEdit *>(QStringLiteral("Memo1")), nullptr);
    EXPECT_NE(form->TerminalSheet->findChild<QTableWidget *>(QStringLiteral("CommandList")),
              nullptr);
}

TEST_F(MainFormTest, StartUpEndsInEditMode)
{
    ASSERT_NE(form->TabBar, nullptr);
    EXPECT_EQ(form->TabBar->ActiveIndex, 1);
    EXPECT_EQ(form->TabBar->Captions,
              (std::vector<QString>{QStringLiteral("Ausführen"), QStringLiteral("Bearbeiten"),
                                    QStringLiteral("Konsole"), QStringLiteral("Terminal"),
                                    QStringLiteral("Schnittstelle")}));
    // Fatal on purpose: widget(i) returns null for an index past the last page, and the loop below
    // dereferences it.
    ASSERT_EQ(form->Notebook1->count(), 5);
    const char *pages[] = {"PageRun", "PageEdit", "PageConsole", "PageTerm", "PageInterface"};
    // Pages stand in the same order as the tab captions, so a tab index can serve as a page index:
    // tab 1, "Bearbeiten", is PageEdit.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(form->Notebook1->widget(i)->objectName(), QString::fromLatin1(pages[i]));
    EXPECT_EQ(form->Notebook1->currentIndex(), 1);

    // isHidden is used instead of isVisible because the window itself is not shown: isVisible
    // would be false for every child, while isHidden tells which ones were hidden themselves.
    EXPECT_FALSE(form->RunSheet->isHidden());
    EXPECT_TRUE(form->InterfaceSheet->isHidden());
    EXPECT_TRUE(form->TerminalSheet->isHidden());
    EXPECT_TRUE(form->ConsoleSheet->isHidden());
    EXPECT_TRUE(form->PanelProperties->isHidden());
    EXPECT_TRUE(form->PanelChannelArea->isHidden());
    EXPECT_EQ(form->RunSheet->CanvasColor(), 0xD2EAECu);
    EXPECT_TRUE(objects->SheetSelect && form->SheetSelect->EditModeOn());

    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("Getrennt"));
    EXPECT_EQ(form->ConnectStatus3->BrushColor(), 0xC0C0C0u);
    EXPECT_TRUE(form->Alive->isHidden());
    EXPECT_FALSE(form->Terminal->Connected);
    EXPECT_EQ(form->StatusFrame->PenColor(), 0x828282u);
    EXPECT_EQ(form->StatusFrame1->PenColor(), 0x828282u);
    EXPECT_EQ(form->EditSimulateRecv->text(), QStringLiteral("#1F10;"));
    EXPECT_EQ(form->EditSimulateSend->text(), QStringLiteral("#25STest;"));
    EXPECT_EQ(form->ConsoleSheet->Memo1->toPlainText(), QString());
    EXPECT_EQ(form->TerminalSheet->Memo1->toPlainText(), QString());
    EXPECT_FALSE(form->BitBtnRecvSimu->icon().isNull());
    EXPECT_FALSE(form->BitBtnSendSimu->icon().isNull());

    // Every command is there; it is enabled exactly when the part it calls exists.
    EXPECT_EQ(form->AddButtons[0]->text(), QStringLiteral("+ Analoganzeige"));
    EXPECT_EQ(form->AddButtons[8]->text(), QStringLiteral("+ Dateischreiber"));
    // AddButtons and AddInstrument are parallel arrays: button k is enabled exactly when entry k
    // converts to true. The streamed object name identifies the button that breaks the rule.
    for (std::size_t k = 0; k < form->AddButtons.size(); ++k)
        EXPECT_EQ(form->AddButtons[k]->isEnabled(), static_cast<bool>(form->AddInstrument[k]))
            << form->AddButtons[k]->objectName().toStdString();
    // The same rule for commands that depend on one part: enabled if and only if the pointer is
    // set. The checks hold whether or not the part has been created.
    for (TIconButton *b :
         {form->IconButton1, form->IconButton2, form->IconButton3, form->IconButton4})
        EXPECT_EQ(b->isEnabled(), form->ProjectCommands != nullptr);
    EXPECT_EQ(form->ButtonDelete->isEnabled(), form->EditMode != nullptr);
    EXPECT_EQ(form->Button6->isEnabled(), form->ChannelList != nullptr);
    EXPECT_EQ(form->BitBtnCom->isEnabled(), form->InterfaceTiles != nullptr);
}

TEST_F(MainFormTest, HelpTextsReadAsGiven)
{
    const struct
    {
        const char *memo;
        QStringList lines;
    } helps[] = {
        {"MemoConsoleHelp",
         {QStringLiteral("Wenn aktiviert, zeigt die Konsole alle Werte und Zeichenketten an, die "),
          QStringLiteral("über Kanal 0 eingehen. Kanal 0 ist reserviert für die Konsole."),
          QStringLiteral("Zeilenumbrüche werden mit \"\\n\" erzeugt."),
          QStringLiteral(
              "Bsp: \"#0F12,3;\" (=\"12,3\") oder \"#0SEins\\n;\" (=\"Eins\" mit Umbruch)")}},
        {"Memo3",
         {QStringLiteral("Wenn aktiviert, zeigt das Terminal alle eingehenden Zeichen jener "),
          QStringLiteral(
              "Schnittstelle an, welche in der Schnittstellenliste an erster Stelle steht."),
          QStringLiteral("Gültige Befehle werden im rechten Fenster aufgelistet."),
          QStringLiteral(
              "Das 'x' zeigt an, dass der Befehl an ein Instrument weitergeleitet wurde.")}},
        {"MemoInterfaceHelp",
         {QStringLiteral("Es können mehrere Schnittstellen eingerichtet werden. Diese müssen "),
          QStringLiteral("allerdings auch verfügbar sein, sonst wird keine der Verbindungen "),
          QStringLiteral("aufgebaut.")}},
    };
    // Splitting at line breaks compares the text line by line, so trailing spaces count. The
    // doubled backslash in the expected text is a visible backslash followed by n, not a break.
    for (const auto &h : helps) {
        auto *memo = Find<QPlainTextEdit>(h.memo);
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->toPlainText().split(QLatin1Char('\n')), h.lines) << h.memo;
        EXPECT_TRUE(memo->isReadOnly());
        EXPECT_FALSE(memo->isEnabled());
    }
}

TEST_F(MainFormTest, MainWindowTabsStandWhereTheyShould)
{
    EXPECT_EQ(form->TabBar->geometry(), QRect(120, 0, TMainForm::DesignWidth - 255, 30));
    // Tabs are 101 apart: 2, 103, 204, 305, 406. The active tab 1 is drawn larger than its slot:
    // it starts 2 to the left (103 - 2 = 101), is 104 wide instead of 100, and uses the full
    // height of 30. Inactive tab 3 starts 4 lower and is 26 high, so both end at 30.
    EXPECT_EQ(form->TabBar->TabLefts, (std::vector<int>{2, 103, 204, 305, 406}));
    EXPECT_EQ(form->TabBar->Elements[1]->geometry(), QRect(101, 0, 104, 30));
    EXPECT_EQ(form->TabBar->Elements[3]->geometry(), QRect(305, 4, 100, 26));

    // The bar follows the right edge, and so do the status and the about button. (A hidden
    // window gets its resize event only when shown.)
    form->show();
    // At 1200 by 600 the bar is 1200 - 255 = 945 wide and ends at 120 + 945 = 1065, just before
    // the status shape at 1070. The properties panel keeps its right edge at 800 + 400 = 1200, and
    // both panels reach the bottom at 120 + 480 = 600. Tab 3 keeps its place, since tabs are laid
    // out from the left.
    form->resize(1200, 600);
    EXPECT_EQ(form->TabBar->width(), 1200 - 255);
    EXPECT_EQ(form->ConnectStatus3->x(), 1200 - 130);
    EXPECT_EQ(form->IconButton5->x(), 1200 - 29);
    EXPECT_EQ(form->PanelProperties->geometry(), QRect(800, 120, 400, 480));
    EXPECT_EQ(form->Panel1->geometry(), QRect(0, 120, 1200, 480));
    EXPECT_EQ(form->TabBar->Elements[3]->geometry(), QRect(305, 4, 100, 26));
}

TEST_F(MainFormTest, EachModeRunsItsSteps)
{
    // The sheets by index: run, interface, terminal, console.
    QWidget *sheets[] = {form->RunSheet, form->InterfaceSheet, form->TerminalSheet,
                         form->ConsoleSheet};
    // One row per tab: the index into sheets that must be showing, whether instruments get
    // registered on their channels, and whether the connection is dropped. Tabs 0 and 1 share the
    // run sheet. The form starts on tab 1, so that row comes last and each row is a real change of
    // tab.
    const struct
    {
        int tab;
        int sheet;
        bool compiles;
        bool disconnects;
    } modes[] = {
        {0, 0, true, false},  {2, 3, true, false}, {3, 2, true, false},
        {4, 1, false, false}, {1, 0, false, true},
    };
    for (const auto &m : modes) {
        // Sets up the opposite of what a mode may do: connected, no triggers, properties panel
        // showing. Whatever differs after SetActive was then done by this mode and not left over
        // from the previous row.
        form->Terminal->Connect();
        ASSERT_TRUE(form->Terminal->Connected);
        form->Terminal->ClearTriggers();
        form->PanelProperties->show();

        form->TabBar->SetActive(m.tab);

        QWidget *shown = sheets[m.sheet];
        EXPECT_EQ(form->Notebook1->currentIndex(), m.tab);
        for (QWidget *s : sheets)
            EXPECT_EQ(s->isHidden(), s != shown)
                << "tab " << m.tab << " " << s->objectName().toStdString();
        // Compiling enters the instrument in the trigger list of its channel, here 5. Since the
        // lists were just cleared, finding it there proves that this switch compiled.
        EXPECT_EQ(form->Terminal->Channel[5].TriggerList.Contains(element.get()), m.compiles)
            << "tab " << m.tab;
        EXPECT_EQ(form->Terminal->Connected, !m.disconnects) << "tab " << m.tab;
        if (m.tab != 1) {
            EXPECT_TRUE(form->PanelProperties->isHidden()) << "tab " << m.tab;
        }
    }
}

TEST_F(MainFormTest, RunAndEditModeColourTheCanvas)
{
    // Run mode gives a bluish canvas (blue E9, red D1), edit mode a yellowish one (blue D2, red
    // EC).
    form->TabBar->SetActive(0);
    EXPECT_EQ(form->RunSheet->CanvasColor(), 0xE9DCD1u);
    EXPECT_FALSE(form->SheetSelect->EditModeOn());
    form->TabBar->SetActive(3); // leaving for another sheet keeps the edit state
    EXPECT_FALSE(form->SheetSelect->EditModeOn());
    form->TabBar->SetActive(1);
    EXPECT_EQ(form->RunSheet->CanvasColor(), 0xD2EAECu);
    EXPECT_TRUE(form->SheetSelect->EditModeOn());
}

TEST_F(MainFormTest, CompileStateShowsOnlyInRunModeWhenWanted)
{
    // Wanted follows the check box, while Shown also needs run mode. The steps change one
    // condition at a time, from both the box and the tab side, so each of the two triggers is seen
    // to update Shown.
    form->CheckBoxCompileState->setChecked(true); // edit mode: wanted, not shown
    EXPECT_TRUE(CompileStateDisplay().Wanted);
    EXPECT_FALSE(CompileStateDisplay().Shown);
    form->TabBar->SetActive(0);
    EXPECT_TRUE(CompileStateDisplay().Shown);
    form->CheckBoxCompileState->setChecked(false);
    EXPECT_FALSE(CompileStateDisplay().Shown);
    form->CheckBoxCompileState->setChecked(true);
    EXPECT_TRUE(CompileStateDisplay().Shown);
    form->TabBar->SetActive(1);
    EXPECT_FALSE(CompileStateDisplay().Shown);
}

TEST_F(MainFormTest, SimulatedReceiveDecodesShowsAndBlinks)
{
    // The frame is 3 + 250 + 2 = 255 characters long and decodes to 7 because of the leading
    // zeros. With 45 more characters appended the input has 300, and the cut falls right behind
    // the semicolon, leaving a complete frame.
    const QString frame255 =
        QStringLiteral("#5F") + QString(250, QLatin1Char('0')) + QStringLiteral("7;");
    // Red covers two different outcomes. A valid frame for channel 1 still stores its value 10
    // although no instrument reads it, whereas the rejected frame leaves channel 5 at the 0 set
    // before the row.
    const struct
    {
        const char *name;
        QString text;
        TColor blink;
        int channel;
        double channelValue;
        bool shown;
    } cases[] = {
        {"instrument on the channel", QStringLiteral("#5F10;"), Green, 5, 10.0, true},
        {"nobody reads channel 1", QStringLiteral("#1F10;"), Red, 1, 10.0, false},
        {"rejected frame", QStringLiteral("#5X11;"), Red, 5, 0.0, false},
        {"only the first 255 characters count", frame255 + QString(45, QLatin1Char('x')), Green, 5,
         7.0, true},
    };
    // Run mode compiles the instrument into the trigger list of channel 5; start-up ends in edit
    // mode, which doesn't.
    form->TabBar->SetActive(0);
    // The spy is destroyed before the form, which is fine because Qt drops a destroyed object from
    // the filters it was installed in.
    KeySpy spy;
    form->PageRun->installEventFilter(&spy);
    for (const auto &c : cases) {
        form->Terminal->Channel[5].Value = 0.0;
        element->shown.clear();
        // Bars from earlier rows stay on the strip because nothing ticks the animation between
        // rows, so the check is for one more than before and not for exactly one.
        const int before = Blinks(form->PanelRecvSimu);

        Receive(c.text);

        EXPECT_EQ(Blinks(form->PanelRecvSimu), before + 1) << c.name;
        EXPECT_EQ(BlinkColor(form->PanelRecvSimu), c.blink) << c.name;
        EXPECT_EQ(form->Terminal->Channel[c.channel].Value, c.channelValue) << c.name;
        // The refresh pass ran at once: the instrument shows the value without a connection.
        if (c.shown) {
            // Fatal, because the next line reads the first element. A size of 1 also shows that
            // one frame leads to a single refresh of the instrument.
            ASSERT_EQ(element->shown.size(), 1u) << c.name;
            EXPECT_EQ(element->shown[0], c.channelValue) << c.name;
        } else {
            EXPECT_TRUE(element->shown.empty()) << c.name;
        }
    }
    EXPECT_EQ(spy.keys, 0) << "Enter went past the field";
}

TEST_F(MainFormTest, SimulatedReceiveFeedsTheActiveConsole)
{
    // The check box makes the console a reader of channel 0, even in edit mode. The typed
    // backslash and n arrive in the memo as a real line break.
    form->CheckBox2->setChecked(true);
    Receive(QStringLiteral("#0SEins\\n;"));
    EXPECT_EQ(BlinkColor(form->PanelRecvSimu), Green);
    EXPECT_EQ(form->ConsoleSheet->Memo1->toPlainText(), QStringLiteral("Eins\n"));

    // With the box off nobody reads channel 0, so the same kind of frame now blinks red and the
    // memo keeps its old text.
    form->CheckBox2->setChecked(false);
    Receive(QStringLiteral("#0SZwei;"));
    EXPECT_EQ(BlinkColor(form->PanelRecvSimu), Red);
    EXPECT_EQ(form->ConsoleSheet->Memo1->toPlainText(), QStringLiteral("Eins\n"));
}

TEST_F(MainFormTest, ManualSendNeedsAConnection)
{
    KeySpy spy;
    form->PageRun->installEventFilter(&spy);
    // Without a connection the attempt blinks yellow and is dropped, not queued: the list of sent
    // texts further down holds just the two later sends.
    PressEnter(form->EditSimulateSend);
    EXPECT_EQ(BlinkColor(form->PanelSendSimu), Yellow);
    EXPECT_TRUE(ports.sent.empty());

    form->ButtonConnect->click();
    ASSERT_TRUE(form->Terminal->Connected);
    // The spaces and the umlaut check that the text goes out exactly as typed, without trimming.
    // Button and Enter have to send the same thing, hence two equal entries.
    form->EditSimulateSend->setText(QStringLiteral(" #7STäst ; "));
    form->BitBtnSendSimu->click();
    EXPECT_EQ(BlinkColor(form->PanelSendSimu), Green);
    PressEnter(form->EditSimulateSend);
    EXPECT_EQ(ports.sent, (std::vector<std::string>{" #7STäst ; ", " #7STäst ; "}));
    EXPECT_EQ(spy.keys, 0);
}

TEST_F(MainFormTest, ConnectAndDisconnectShowTheirStatus)
{
    // The frame colour combines two states: grey when the terminal view is off, yellow when it is
    // on but unconnected, green when it is on and connected. StatusFrame1 stays grey throughout
    // because CheckBox2 is not set.
    form->CheckBox1->setChecked(true);
    EXPECT_EQ(form->StatusFrame->PenColor(), 0x00FFFFu);
    form->ButtonConnect2->click();
    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("Verbunden"));
    EXPECT_EQ(form->ConnectStatus3->BrushColor(), 0x00FF00u);
    EXPECT_FALSE(form->Alive->isHidden());
    EXPECT_EQ(form->StatusFrame->PenColor(), 0x00FF00u);
    EXPECT_EQ(form->StatusFrame1->PenColor(), 0x828282u);

    // A different pair of buttons is used than the one on the run page; they act on the same
    // Terminal. The frame falls back to yellow, not grey, since the view is still switched on.
    form->ButtonDisconnect1->click();
    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("Getrennt"));
    EXPECT_EQ(form->ConnectStatus3->BrushColor(), 0xC0C0C0u);
    EXPECT_TRUE(form->Alive->isHidden());
    EXPECT_EQ(form->StatusFrame->PenColor(), 0x00FFFFu);
    EXPECT_EQ(ports.disconnects, 1);

    // A port list that refuses to connect must leave the display and the Connected flag as they
    // were before the click.
    ports.succeed = false;
    form->ButtonConnect->click();
    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("Getrennt"));
    EXPECT_FALSE(form->Terminal->Connected);
}

TEST_F(MainFormTest, PollStepFlushesTheActiveTerminal)
{
    // The character is added once, while the view is off. The first PollStep must neither show nor
    // discard it, since the second one, after the box is set, is expected to show that same
    // character.
    form->Term->AddChar('a');
    form->PollStep();
    EXPECT_EQ(form->TerminalSheet->Memo1->toPlainText(), QString());
    form->CheckBox1->setChecked(true);
    form->PollStep();
    EXPECT_EQ(form->TerminalSheet->Memo1->toPlainText(), QStringLiteral("a"));
}

TEST_F(MainFormTest, ClearButtonsClearTheViews)
{
    // Switches the console on before text is added to it, since an inactive console takes nothing
    // in.
    form->CheckBox2->setChecked(true);
    form->Cons->Add("SText");
    form->Term->AddCommand("'#1F1;'", true);
    form->ButtonClear1->click();
    form->ButtonClear->click();
    EXPECT_EQ(form->ConsoleSheet->Memo1->toPlainText(), QString());
    EXPECT_EQ(form->TerminalSheet->CommandList->rowCount(), 0);
}

TEST_F(MainFormTest, ValueResetResetsEveryInstrument)
{
    // Works in edit mode and without a connection; the count of 1 also rules out a second reset
    // from the same click.
    form->ButtonValReset->click();
    EXPECT_EQ(element->resets, 1);
}

TEST_F(MainFormTest, ClosingTheWindowDisconnectsFirst)
{
    form->ButtonConnect->click();
    ASSERT_TRUE(form->Terminal->Connected);
    // close returns true when the window accepted the close event. The form object itself lives on
    // until TearDown, so its Terminal can still be read, and the port list must have seen exactly
    // one disconnect.
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->Terminal->Connected);
    EXPECT_EQ(ports.disconnects, 1);
}

} // namespace
