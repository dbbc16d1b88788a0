/*
 * Drives the main window through its tabs, buttons and fields and checks the result in the sheets,
 * the status and the protocol core. The fixture runs the real start-up, then puts a test double in
 * place of the port list and adds a recording instrument on channel 5, so that what is sent and
 * shown can be read back without a device. Text typed into the receive field is decoded into a
 * channel and handed to its readers, and a coloured blink bar tells the outcome. Entering run mode
 * compiles the instrument into its channel's trigger list. The compile-state display is shared by
 * all tests and is therefore reset around each one.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/alarm_sheet.h"
#include "app/console_sheet.h"
#include "app/icon_button.h"
#include "app/main_window.h"
#include "app/project_commands.h"
#include "app/run_sheet.h"
#include "app/sheet_selector.h"
#include "app/startup.h"
#include "app/tab_bar.h"
#include "app/terminal_sheet.h"
#include "instruments/app_context.h"
#include "instruments/file_recorder.h"
#include "instruments/rectangle_shape.h"
#include "instruments/send_blink.h"
#include "test_instruments.h"

namespace {

// The lowest byte is red and the highest blue: 0x0000FF is red, and 0x00FFFF, red plus green, is
// yellow. Read as RGB the same number would be cyan.
constexpr BgrColor Green = 0x008000;
constexpr BgrColor Yellow = 0x00FFFF;
constexpr BgrColor Red = 0x0000FF;

// Records whether a key press got past the field it was typed into.
class KeySpy : public QObject
{
public:
    // Returning false lets the event go on as usual, so watching does not change the way of the
    // key. The tests install the spy on the page around the fields; it sees a key only when the
    // field did not accept it and Qt passed it on to the parents.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress)
            ++m_keys;
        return false;
    }
    int m_keys = 0;
};

// The whole start-up on a window that is never shown, with one recording instrument on
// channel 5 and a test double as the port list.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The display state lives outside the window, so it is cleared first in case something ran
        // before that left it set.
        compileStateDisplay() = {};
        m_form = std::make_unique<MainWindow>();
        m_objects = createApplicationObjects(*m_form);
        m_instrument = std::make_unique<RecordingInstrument>(1, "#5");
        // Set after start-up, so that connecting, sending and disconnecting go to the double. The
        // core gets a bare pointer, which stays valid because m_ports is destroyed with the
        // fixture, after TearDown() has ended the objects and the window.
        m_form->m_protocolCore->setPorts(&m_ports);
    }

    // The order matters: the blink bars end while the strips they lie on still exist, the
    // instrument goes before the objects and the window it works with, and the objects go before
    // the window they were created for.
    void TearDown() override
    {
        endBlinks();
        m_instrument.reset();
        m_objects.reset();
        m_form.reset();
        compileStateDisplay() = {};
    }

    // A missing control is reported here, but the null pointer is still returned, so a caller that
    // wants to use the control has to check it first.
    template <typename T> T *find(const char *name) const
    {
        T *w = m_form->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The colour of the newest blink bar on a strip.
    static BgrColor blinkColor(QWidget *strip)
    {
        // The newest child stands last in the list. Without a bar the result is 0xFFFFFFFF, which
        // equals none of the three blink colours and so fails the comparison instead of crashing.
        const QList<RectangleShape *> bars = strip->findChildren<RectangleShape *>();
        return bars.isEmpty() ? 0xFFFFFFFFu : bars.last()->brushColor();
    }

    // Counts the bars that are there now, including those of earlier blinks that have not ended
    // yet.
    static int blinks(QWidget *strip)
    {
        return int(strip->findChildren<RectangleShape *>().size());
    }

    static void endBlinks()
    {
        // Six ticks end a bar; the animation object goes with the deferred deletes.
        for (int i = 0; i < 6; ++i)
            SendBlink::tickAll();
        // Objects released with deleteLater() wait for an event loop, and none runs here. Sending
        // the waiting delete events by hand frees them at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void pressEnter(QWidget *w)
    {
        // The event goes straight to the field, so neither keyboard focus nor a visible window is
        // needed. Sending it through QApplication keeps the usual rule that an ignored key is
        // offered to the parents, which is what KeySpy watches for.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(w, &press);
    }

    void receive(const QString &text)
    {
        // Takes the way of a user, field and Enter key, so a test that calls this also depends on
        // Enter starting the simulated receive.
        m_form->m_simulateReceiveEdit->setText(text);
        pressEnter(m_form->m_simulateReceiveEdit);
    }

    std::unique_ptr<MainWindow> m_form;
    std::unique_ptr<AppObjects> m_objects;
    std::unique_ptr<RecordingInstrument> m_instrument;
    TestPorts m_ports;
};

TEST_F(MainWindowTest, EveryNamedControlCarriesItsName)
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
                           "ButtonAddSetPoint",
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
    // find() notes a missing name and goes on, so one run lists all names that are missing.
    for (const char *name : names)
        find<QWidget>(name);
    // Both sheets have a child called Memo1. A search from the window would stop at one of them
    // and hide that the other is missing, so each sheet is asked by itself.
    for (QWidget *sheet : {static_cast<QWidget *>(m_form->m_terminalSheet),
                           static_cast<QWidget *>(m_form->m_consoleSheet)})
        EXPECT_NE(sheet->findChild<QPlainTextEdit *>(QStringLiteral("Memo1")), nullptr);
    EXPECT_NE(m_form->m_terminalSheet->findChild<QTableWidget *>(QStringLiteral("CommandList")),
              nullptr);
}

TEST_F(MainWindowTest, StartUpEndsInEditMode)
{
    ASSERT_NE(m_form->m_tabBar, nullptr);
    // Tab 1 is "Bearbeiten". The ribbon's pages stand in the same order as the captions, so one
    // index serves for both, as the checks below show.
    EXPECT_EQ(m_form->m_tabBar->m_activeIndex, 1);
    EXPECT_EQ(m_form->m_tabBar->m_captions,
              (std::vector<QString>{QStringLiteral("Ausführen"), QStringLiteral("Bearbeiten"),
                                    QStringLiteral("Konsole"), QStringLiteral("Terminal"),
                                    QStringLiteral("Schnittstelle"), QStringLiteral("Alarme")}));
    ASSERT_EQ(m_form->m_ribbon->count(), 6);
    const char *pages[] = {"PageRun",  "PageEdit",      "PageConsole",
                           "PageTerm", "PageInterface", "PageAlarms"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m_form->m_ribbon->widget(i)->objectName(), QString::fromLatin1(pages[i]));
    EXPECT_EQ(m_form->m_ribbon->currentIndex(), 1);

    // The window is not shown here, so isVisible() would be false for each sheet. isHidden() tells
    // whether the sheet itself was hidden, which is what the mode decides.
    EXPECT_FALSE(m_form->m_runSheet->isHidden());
    EXPECT_TRUE(m_form->m_interfaceSheet->isHidden());
    EXPECT_TRUE(m_form->m_terminalSheet->isHidden());
    EXPECT_TRUE(m_form->m_consoleSheet->isHidden());
    EXPECT_TRUE(m_form->m_alarmSheet->isHidden());
    EXPECT_TRUE(m_form->m_propertyArea->isHidden());
    EXPECT_TRUE(m_form->m_channelArea->isHidden());
    EXPECT_EQ(m_form->m_runSheet->canvasColor(), 0xD2EAECu);
    EXPECT_TRUE(m_objects->m_sheetSelect && m_form->m_sheetSelect->editModeOn());

    EXPECT_EQ(m_form->m_statusLabel->text(), QStringLiteral("Getrennt"));
    EXPECT_EQ(m_form->m_connectStatus->brushColor(), 0xC0C0C0u);
    EXPECT_TRUE(m_form->m_alive->isHidden());
    EXPECT_FALSE(m_form->m_protocolCore->m_connected);
    EXPECT_EQ(m_form->m_terminalStatusFrame->penColor(), 0x828282u);
    EXPECT_EQ(m_form->m_consoleStatusFrame->penColor(), 0x828282u);
    EXPECT_EQ(m_form->m_simulateReceiveEdit->text(), QStringLiteral("#1F10;"));
    EXPECT_EQ(m_form->m_simulateSendEdit->text(), QStringLiteral("#25STest;"));
    EXPECT_EQ(m_form->m_consoleSheet->m_textView->toPlainText(), QString());
    EXPECT_EQ(m_form->m_terminalSheet->m_rawView->toPlainText(), QString());
    EXPECT_FALSE(m_form->m_simulateReceiveButton->icon().isNull());
    EXPECT_FALSE(m_form->m_simulateSendButton->icon().isNull());

    // Every command is there; it is enabled exactly when the part it calls exists.
    EXPECT_EQ(m_form->m_addButtons[0]->text(), QStringLiteral("+ Analoganzeige"));
    EXPECT_EQ(m_form->m_addButtons[8]->text(), QStringLiteral("+ Dateischreiber"));
    EXPECT_EQ(m_form->m_addButtons[9]->text(), QStringLiteral("+ Sollwert"));
    for (std::size_t k = 0; k < m_form->m_addButtons.size(); ++k)
        EXPECT_EQ(m_form->m_addButtons[k]->isEnabled(),
                  static_cast<bool>(m_form->m_addInstrument[k]))
            << m_form->m_addButtons[k]->objectName().toStdString();
    for (IconButton *b :
         {m_form->m_newButton, m_form->m_openButton, m_form->m_saveAsButton, m_form->m_saveButton})
        EXPECT_EQ(b->isEnabled(), m_form->m_projectCommands != nullptr);
    EXPECT_EQ(m_form->m_deleteInstrumentButton->isEnabled(), m_form->m_editMode != nullptr);
    EXPECT_EQ(m_form->m_channelListButton->isEnabled(), m_form->m_channelList != nullptr);
    EXPECT_EQ(m_form->m_addSerialPortButton->isEnabled(), m_form->m_interfaceTiles != nullptr);
}

TEST_F(MainWindowTest, HelpTextsReadAsGiven)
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
    for (const auto &h : helps) {
        auto *memo = find<QPlainTextEdit>(h.memo);
        ASSERT_NE(memo, nullptr);
        // Lines are compared whole, including the blank that some of them end with, so a text that
        // is only wrapped differently fails too.
        EXPECT_EQ(memo->toPlainText().split(QLatin1Char('\n')), h.lines) << h.memo;
        EXPECT_TRUE(memo->isReadOnly());
        EXPECT_FALSE(memo->isEnabled());
    }
}

TEST_F(MainWindowTest, MainWindowTabsStandWhereTheyShould)
{
    // The bar ends at 120 + W - 255 = W - 135 for a window of width W. That leaves 5 pixels before
    // the status box, which starts at W - 130.
    EXPECT_EQ(m_form->m_tabBar->geometry(), QRect(120, 0, MainWindow::DesignWidth - 255, 30));
    // The tabs stand 101 pixels apart: 2 + 101 * i. The active tab is drawn larger: tab 1 starts
    // at 101 instead of 103 and is 104 wide and 30 high, while the inactive tab 3 is 100 wide, 26
    // high and starts 4 pixels lower.
    EXPECT_EQ(m_form->m_tabBar->m_tabLefts, (std::vector<int>{2, 103, 204, 305, 406, 507}));
    EXPECT_EQ(m_form->m_tabBar->m_instruments[1]->geometry(), QRect(101, 0, 104, 30));
    EXPECT_EQ(m_form->m_tabBar->m_instruments[3]->geometry(), QRect(305, 4, 100, 26));

    // The bar follows the right edge, and so do the status and the about button. (A hidden
    // window gets its resize event only when shown.)
    m_form->show();
    m_form->resize(1200, 600);
    EXPECT_EQ(m_form->m_tabBar->width(), 1200 - 255);
    EXPECT_EQ(m_form->m_connectStatus->x(), 1200 - 130);
    EXPECT_EQ(m_form->m_aboutButton->x(), 1200 - 29);
    // The property area is 400 wide and ends at the right edge: 1200 - 400 = 800. Both areas start
    // below the top 120 pixels and fill the rest of the height, 600 - 120 = 480.
    EXPECT_EQ(m_form->m_propertyArea->geometry(), QRect(800, 120, 400, 480));
    EXPECT_EQ(m_form->m_sheetArea->geometry(), QRect(0, 120, 1200, 480));
    EXPECT_EQ(m_form->m_tabBar->m_instruments[3]->geometry(), QRect(305, 4, 100, 26));
}

// A caption wider than the status ("Keine Daten seit 12 s") widens it to the left, never
// clipped; the right edge and the "Alive" mark stay at the top right.
TEST_F(MainWindowTest, StatusShowsItsWholeCaption)
{
    m_form->show();
    m_form->resize(1200, 600);
    // The status box is designed 100 wide and starts 130 pixels before the window's right edge, so
    // its own right edge is at 1170. That edge must not move, whatever the caption.
    const int right = 1200 - 130 + 100;
    for (const char *caption : {"Keine Daten seit 12 s", "Keine Daten seit 1234 s",
                                "Warte auf Gerät …", "Verbunden", "Getrennt"}) {
        SCOPED_TRACE(caption);
        const QString text = QString::fromUtf8(caption);
        m_form->showConnectStatus(0x00FFFF, text);
        QLabel *label = m_form->m_statusLabel;
        // The label needs the width of the text plus 12 pixels; comparing with the font's own
        // measure keeps the test independent of the font installed.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(text) + 12);
        EXPECT_EQ(label->width(), m_form->m_connectStatus->width());
        // QRect::right() is left + width - 1, so 1 is added to get the true edge.
        EXPECT_EQ(m_form->m_connectStatus->geometry().right() + 1, right);
        EXPECT_EQ(m_form->m_alive->geometry().right() + 1, m_form->m_connectStatus->width() - 1);
    }
    // Short captions keep the design size.
    EXPECT_EQ(m_form->m_connectStatus->geometry(), QRect(1200 - 130, 4, 100, 22));

    // A long reason never covers a tab, at any window width: it is cut with an ellipsis.
    const QString reason = QStringLiteral("UDP 10.99.99.99/15207: Adresse auf diesem Rechner "
                                          "nicht vorhanden");
    // The tabs keep their places at the left while the status box moves with the right edge, so
    // each narrower window leaves less room between them.
    for (int width : {1200, 1024, 954}) {
        SCOPED_TRACE(width);
        m_form->resize(width, 600);
        m_form->showConnectStatus(0x0000C8, reason);
        int tabsRight = 0;
        // A tab's position is relative to the bar. mapTo() turns its right edge into window
        // coordinates, in which the status box is placed as well.
        for (const QWidget *tab : m_form->m_tabBar->m_instruments)
            tabsRight = std::max(tabsRight, tab->mapTo(m_form.get(), QPoint(tab->width(), 0)).x());
        EXPECT_GT(m_form->m_connectStatus->x(), tabsRight);
        const QString shown = m_form->m_statusLabel->text();
        // Either the whole reason is shown or a true beginning of it: chopped(1) takes off the
        // ellipsis, U+2026, and what is left has to start the reason.
        EXPECT_TRUE(shown == reason ||
                    (shown.endsWith(QChar(0x2026)) && reason.startsWith(shown.chopped(1))))
            << shown.toStdString();
        EXPECT_EQ(m_form->m_connectStatus->geometry().right() + 1, width - 130 + 100);
    }
}

TEST_F(MainWindowTest, EachModeRunsItsSteps)
{
    // The sheets by index: run, interface, terminal, console.
    QWidget *sheets[] = {m_form->m_runSheet, m_form->m_interfaceSheet, m_form->m_terminalSheet,
                         m_form->m_consoleSheet};
    // tab is the index in the tab bar and sheet the index into the array above, so tab 2, the
    // console, shows sheets[3]. Start-up leaves tab 1 active; its row stands last, so each row is
    // a real change of tab.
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
        m_form->m_protocolCore->connectPorts();
        ASSERT_TRUE(m_form->m_protocolCore->m_connected);
        // Empty trigger lists and a visible property area before each change make sure that what
        // is found afterwards is the work of this tab and not left over from the row before.
        m_form->m_protocolCore->clearTriggers();
        m_form->m_propertyArea->show();

        m_form->m_tabBar->setActive(m.tab);

        QWidget *shown = sheets[m.sheet];
        EXPECT_EQ(m_form->m_ribbon->currentIndex(), m.tab);
        for (QWidget *s : sheets)
            EXPECT_EQ(s->isHidden(), s != shown)
                << "tab " << m.tab << " " << s->objectName().toStdString();
        // The instrument is back in the list of channel 5 only if a compile pass ran. Tabs 0, 2
        // and 3 compile; tab 4 and tab 1 do not.
        EXPECT_EQ(m_form->m_protocolCore->m_channel[5].triggerList.contains(m_instrument.get()),
                  m.compiles)
            << "tab " << m.tab;
        // Entering edit mode is the one change that ends the connection; going to the interface
        // tab keeps it, although nothing is compiled there.
        EXPECT_EQ(m_form->m_protocolCore->m_connected, !m.disconnects) << "tab " << m.tab;
        if (m.tab != 1) {
            EXPECT_TRUE(m_form->m_propertyArea->isHidden()) << "tab " << m.tab;
        }
    }
}

TEST_F(MainWindowTest, RunAndEditModeColourTheCanvas)
{
    m_form->m_tabBar->setActive(0);
    EXPECT_EQ(m_form->m_runSheet->canvasColor(), 0xE9DCD1u);
    EXPECT_FALSE(m_form->m_sheetSelect->editModeOn());
    m_form->m_tabBar->setActive(3); // leaving for another sheet keeps the edit state
    EXPECT_FALSE(m_form->m_sheetSelect->editModeOn());
    m_form->m_tabBar->setActive(1);
    EXPECT_EQ(m_form->m_runSheet->canvasColor(), 0xD2EAECu);
    EXPECT_TRUE(m_form->m_sheetSelect->editModeOn());
}

// wanted follows the check box in edit mode too, while shown needs the check box and run mode
// together. It turns true on entering tab 0, follows the box there, and turns false on going back
// to tab 1 although the box is still checked.
TEST_F(MainWindowTest, CompileStateShowsOnlyInRunModeWhenWanted)
{
    m_form->m_compileStateBox->setChecked(true); // edit mode: wanted, not shown
    EXPECT_TRUE(compileStateDisplay().wanted);
    EXPECT_FALSE(compileStateDisplay().shown);
    m_form->m_tabBar->setActive(0);
    EXPECT_TRUE(compileStateDisplay().shown);
    m_form->m_compileStateBox->setChecked(false);
    EXPECT_FALSE(compileStateDisplay().shown);
    m_form->m_compileStateBox->setChecked(true);
    EXPECT_TRUE(compileStateDisplay().shown);
    m_form->m_tabBar->setActive(1);
    EXPECT_FALSE(compileStateDisplay().shown);
}

TEST_F(MainWindowTest, SimulatedReceiveDecodesShowsAndBlinks)
{
    // Three characters of "#5F", 250 zeros and "7;" make 255, so the frame just fits. With the 45
    // x behind it the text is 300 long; a cut one character earlier would lose the semicolon that
    // ends the frame.
    const QString frame255 =
        QStringLiteral("#5F") + QString(250, QLatin1Char('0')) + QStringLiteral("7;");
    const struct
    {
        // Red stands for two outcomes. A frame nobody reads still sets its channel, so channel 1
        // becomes 10. A rejected frame changes nothing, so channel 5 keeps the 0 that is written
        // before each row.
        const char *name;
        QString text;
        BgrColor blink;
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
    // Run mode compiles the instrument into the trigger list of channel 5, which makes it a reader
    // of the frames below.
    m_form->m_tabBar->setActive(0);
    KeySpy spy;
    m_form->m_runPage->installEventFilter(&spy);
    for (const auto &c : cases) {
        m_form->m_protocolCore->m_channel[5].value = 0.0;
        m_instrument->m_shown.clear();
        // Bars of earlier rows can still lie on the strip, so the count before the row is kept and
        // exactly one more is expected.
        const int before = blinks(m_form->m_simulateReceivePanel);

        receive(c.text);

        EXPECT_EQ(blinks(m_form->m_simulateReceivePanel), before + 1) << c.name;
        EXPECT_EQ(blinkColor(m_form->m_simulateReceivePanel), c.blink) << c.name;
        EXPECT_EQ(m_form->m_protocolCore->m_channel[c.channel].value, c.channelValue) << c.name;
        // The refresh pass ran at once: the instrument shows the value without a connection.
        if (c.shown) {
            // Fatal on purpose of the next line: m_shown[0] may be read only if there is an entry.
            ASSERT_EQ(m_instrument->m_shown.size(), 1u) << c.name;
            EXPECT_EQ(m_instrument->m_shown[0], c.channelValue) << c.name;
        } else {
            EXPECT_TRUE(m_instrument->m_shown.empty()) << c.name;
        }
    }
    // Zero means that the field took each Enter itself, whatever became of the frame.
    EXPECT_EQ(spy.m_keys, 0) << "Enter went past the field";
}

TEST_F(MainWindowTest, SimulatedReceiveFeedsTheActiveConsole)
{
    m_form->m_consoleActiveBox->setChecked(true);
    // The doubled backslash makes the text hold a backslash and an n as two characters. The
    // console turns this pair into a real line break, as the check below shows.
    receive(QStringLiteral("#0SEins\\n;"));
    EXPECT_EQ(blinkColor(m_form->m_simulateReceivePanel), Green);
    EXPECT_EQ(m_form->m_consoleSheet->m_textView->toPlainText(), QStringLiteral("Eins\n"));

    m_form->m_consoleActiveBox->setChecked(false);
    receive(QStringLiteral("#0SZwei;"));
    // With the console switched off nobody reads channel 0, so a well-formed frame blinks red and
    // the text from before stays as it was.
    EXPECT_EQ(blinkColor(m_form->m_simulateReceivePanel), Red);
    EXPECT_EQ(m_form->m_consoleSheet->m_textView->toPlainText(), QStringLiteral("Eins\n"));
}

TEST_F(MainWindowTest, ManualSendNeedsAConnection)
{
    KeySpy spy;
    m_form->m_runPage->installEventFilter(&spy);
    pressEnter(m_form->m_simulateSendEdit);
    // Yellow means not connected: the text is not sent, and it is not kept for later either, as
    // the list of sent texts at the end shows.
    EXPECT_EQ(blinkColor(m_form->m_simulateSendPanel), Yellow);
    EXPECT_TRUE(m_ports.m_sent.empty());

    m_form->m_connectButton->click();
    ASSERT_TRUE(m_form->m_protocolCore->m_connected);
    m_form->m_simulateSendEdit->setText(QStringLiteral(" #7STäst ; "));
    m_form->m_simulateSendButton->click();
    EXPECT_EQ(blinkColor(m_form->m_simulateSendPanel), Green);
    pressEnter(m_form->m_simulateSendEdit);
    // The button and the Enter key sent the text once each. It arrives with its blanks untrimmed
    // and the umlaut intact.
    EXPECT_EQ(m_ports.m_sent, (std::vector<std::string>{" #7STäst ; ", " #7STäst ; "}));
    EXPECT_EQ(spy.m_keys, 0);
}

TEST_F(MainWindowTest, ConnectAndDisconnectShowTheirStatus)
{
    m_form->m_terminalActiveBox->setChecked(true);
    // The frame shows two things at once: grey while its box is off, yellow when the box is on
    // without a connection, green when it is on and connected. The console's box stays off, so its
    // frame is still grey after connecting.
    EXPECT_EQ(m_form->m_terminalStatusFrame->penColor(), 0x00FFFFu);
    m_form->m_consoleConnectButton->click();
    EXPECT_EQ(m_form->m_statusLabel->text(), QStringLiteral("Verbunden"));
    EXPECT_EQ(m_form->m_connectStatus->brushColor(), 0x00FF00u);
    EXPECT_FALSE(m_form->m_alive->isHidden());
    EXPECT_EQ(m_form->m_terminalStatusFrame->penColor(), 0x00FF00u);
    EXPECT_EQ(m_form->m_consoleStatusFrame->penColor(), 0x828282u);

    // The console page's button connected and the terminal page's button disconnects, so the pages
    // act on one common connection.
    m_form->m_terminalDisconnectButton->click();
    EXPECT_EQ(m_form->m_statusLabel->text(), QStringLiteral("Getrennt"));
    EXPECT_EQ(m_form->m_connectStatus->brushColor(), 0xC0C0C0u);
    EXPECT_TRUE(m_form->m_alive->isHidden());
    EXPECT_EQ(m_form->m_terminalStatusFrame->penColor(), 0x00FFFFu);
    EXPECT_EQ(m_ports.m_disconnects, 1);

    // A failure shows on the status itself, red with readable text, until the next action.
    m_ports.m_succeed = false;
    m_form->m_connectButton->click();
    EXPECT_FALSE(m_form->m_protocolCore->m_connected);
    EXPECT_EQ(m_form->m_statusLabel->text(), QStringLiteral("COM7: Gerät nicht gefunden"));
    EXPECT_EQ(m_form->m_connectStatus->brushColor(), 0x0000C8u);
    // Box and text change colour together, white on dark red. The disconnect below has to bring
    // back both, or white text would stay on the light grey box.
    EXPECT_EQ(m_form->m_statusLabel->palette().color(QPalette::WindowText), QColor(Qt::white));
    m_form->m_disconnectButton->click();
    EXPECT_EQ(m_form->m_statusLabel->text(), QStringLiteral("Getrennt"));
    EXPECT_EQ(m_form->m_connectStatus->brushColor(), 0xC0C0C0u);
    EXPECT_EQ(m_form->m_statusLabel->palette().color(QPalette::WindowText),
              QColor(0x62, 0x62, 0x62));
}

// A recorder whose file cannot be written is not hidden behind "Verbunden": the status says so in
// yellow until the file takes the values again, and the console has a line for each change.
TEST_F(MainWindowTest, ARecorderThatCannotWriteShowsInTheStatusAndTheConsole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder "messung" does not exist yet, so the recorder cannot create its file. The test
    // makes the folder further down to end the trouble.
    const QString file = dir.filePath(QStringLiteral("messung/werte.dat"));
    auto *recorder = new FileRecorder(runCanvas());
    recorder->setFileName(file.toStdString());
    rebuildRefreshList(); // as the compile pass does on entering run mode
    // An older problem is put into the status first. Connecting has to replace it: the caption
    // expected below speaks of the recorder and no longer of COM7.
    m_form->showLinkProblem(QStringLiteral("COM7: Gerät getrennt"));

    m_form->m_connectButton->click();
    const QString trouble =
        QStringLiteral("Aufzeichnung gestört: ") + file + QStringLiteral(": Ordner nicht gefunden");
    // The label may cut the caption where it would reach the tabs; the start always shows.
    EXPECT_EQ(m_form->m_statusCaption.toStdString(),
              "Verbunden – Aufzeichnung gestört: Ordner nicht gefunden");
    EXPECT_TRUE(
        m_form->m_statusLabel->text().startsWith(QStringLiteral("Verbunden – Aufzeichnung")))
        << m_form->m_statusLabel->text().toStdString();
    EXPECT_EQ(m_form->m_connectStatus->brushColor(), Yellow);
    // The caption names only the reason, while the tooltip and the console carry the full text
    // with the file's path.
    EXPECT_EQ(m_form->m_statusLabel->toolTip(), trouble);
    EXPECT_GE(
        m_form->m_statusLabel->width(),
        m_form->m_statusLabel->fontMetrics().horizontalAdvance(m_form->m_statusLabel->text()));
    const QString console = m_form->m_consoleSheet->m_textView->toPlainText();
    EXPECT_EQ(console.count(trouble), 1) << console.toStdString();

    // Every refresh pass tries again; the trouble is told once.
    recorder->newValue(1);
    // newValue() gives the recorder something to write in this pass. The folder is still missing,
    // so the attempt fails again, yet the console text has to stay exactly the same.
    m_form->m_protocolCore->refreshTick();
    EXPECT_EQ(m_form->m_consoleSheet->m_textView->toPlainText(), console);
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("messung"))));
    recorder->newValue(2);
    m_form->m_protocolCore->refreshTick();
    // With the folder in place the value 2 could be written, and that same pass takes the warning
    // back; no new connect is needed.
    EXPECT_EQ(m_form->m_statusLabel->text(), QStringLiteral("Verbunden"));
    EXPECT_EQ(m_form->m_connectStatus->brushColor(), 0x00FF00u);
    EXPECT_EQ(m_form->m_statusLabel->toolTip(), QString());
    EXPECT_TRUE(m_form->m_consoleSheet->m_textView->toPlainText().contains(
        QStringLiteral("Aufzeichnung läuft wieder: ") + file));

    m_form->m_disconnectButton->click();
    EXPECT_EQ(m_form->m_statusLabel->text(), QStringLiteral("Getrennt"));
    // The recorder goes while the window with its canvas still exists.
    delete recorder;
}

TEST_F(MainWindowTest, PollStepFlushesTheActiveTerminal)
{
    // The character arrives while the terminal is switched off. The first poll step neither shows
    // nor drops it, so it appears with the first step after the box is checked.
    m_form->m_terminalView->addChar('a');
    m_form->pollStep();
    EXPECT_EQ(m_form->m_terminalSheet->m_rawView->toPlainText(), QString());
    m_form->m_terminalActiveBox->setChecked(true);
    m_form->pollStep();
    EXPECT_EQ(m_form->m_terminalSheet->m_rawView->toPlainText(), QStringLiteral("a"));
}

TEST_F(MainWindowTest, ClearButtonsClearTheViews)
{
    m_form->m_consoleActiveBox->setChecked(true);
    m_form->m_consoleView->add("SText");
    m_form->m_terminalView->addCommand("'#1F1;'", true);
    m_form->m_consoleClearButton->click();
    m_form->m_terminalClearButton->click();
    EXPECT_EQ(m_form->m_consoleSheet->m_textView->toPlainText(), QString());
    EXPECT_EQ(m_form->m_terminalSheet->m_commandList->rowCount(), 0);
}

TEST_F(MainWindowTest, ValueResetResetsEveryInstrument)
{
    // The window is still in edit mode and not connected; the reset reaches the instrument all the
    // same, and exactly once per click.
    m_form->m_resetValuesButton->click();
    EXPECT_EQ(m_instrument->m_resets, 1);
}

TEST_F(MainWindowTest, ClosingTheWindowDisconnectsFirst)
{
    m_form->m_connectButton->click();
    ASSERT_TRUE(m_form->m_protocolCore->m_connected);
    // Qt delivers the close event even to a window that was not shown. The test goes on using the
    // window, so closing may hide it but must not delete it.
    EXPECT_TRUE(m_form->close());
    EXPECT_FALSE(m_form->m_protocolCore->m_connected);
    EXPECT_EQ(m_ports.m_disconnects, 1);
}

// Closing asks about a changed project; the sample dashboard of a fresh start is unchanged.
TEST_F(MainWindowTest, ClosingAChangedProjectAsksFirstAndCancelKeepsTheWindowOpen)
{
    ProjectCommands &files = *m_objects->m_fileHandling;
    int asked = 0;
    UnsavedChangesAnswer answer = UnsavedChangesAnswer::Cancel;
    // The hook takes the place of the question to the user. It holds asked and answer by
    // reference, so changing answer later changes the next reply, and nothing may ask any more
    // once the test body has ended.
    files.m_hooks.askToSaveChanges = [&] {
        ++asked;
        return answer;
    };
    m_form->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_form->close());
    EXPECT_EQ(asked, 0) << "nothing changed since the start";

    m_form->show();
    // Adding an instrument changes the project, so the next close has something to ask about.
    m_form->m_addInstrument[1](); // "+ Digitalanzeige"
    m_form->m_connectButton->click();
    EXPECT_FALSE(m_form->close());
    EXPECT_EQ(asked, 1);
    // The window was shown again after the first close had hidden it, so being visible here really
    // means that the cancelled close left it open.
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_TRUE(m_form->m_protocolCore->m_connected) << "cancelled: nothing ends";

    answer = UnsavedChangesAnswer::Discard;
    EXPECT_TRUE(m_form->close());
    // The cancelled question is not remembered: the second close asks again. Discard lets it go
    // through, and only then does the connection end.
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(m_form->m_protocolCore->m_connected);
}

// Records the project commands the window forwards.
class RecordingCommands : public ProjectCommandsInterface
{
public:
    void onNewClicked() override { m_calls.push_back("new"); }
    void onOpenClicked() override { m_calls.push_back("open"); }
    void onSaveAsClicked() override { m_calls.push_back("save as"); }
    void onSaveClicked() override { m_calls.push_back("save"); }
    // Answers true and leaves no entry, so m_calls holds nothing but the four commands.
    bool askToSaveChanges() override { return true; }
    std::vector<std::string> m_calls;
};

TEST_F(MainWindowTest, ShortcutsReachTheProjectCommands)
{
    RecordingCommands commands;
    // The window gets a bare pointer to a local object that it outlives, so the pointer is set
    // back to null at the end of the test.
    m_form->m_projectCommands = &commands;
    m_form->show();
    m_form->activateWindow();
    // Shortcuts are handled only in the active window, and the window system activates it with a
    // delay, so no key is sent before the wait has succeeded.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *command;
    } cases[] = {
        {Qt::Key_N, Qt::ControlModifier, "new"},
        {Qt::Key_O, Qt::ControlModifier, "open"},
        {Qt::Key_S, Qt::ControlModifier, "save"},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "save as"},
    };
    for (const auto &c : cases) {
        commands.m_calls.clear();
        // Wherever the focus is: here on the canvas, where the edit mode previews the keys.
        QTest::keyClick(m_form->m_runSheet->m_canvas, c.key, c.modifiers);
        // Exactly one entry is expected, so Ctrl+S must not run "save as", Ctrl+Shift+S must not
        // run "save" as well, and no key may call its command twice.
        EXPECT_EQ(commands.m_calls, std::vector<std::string>{c.command}) << c.command;
    }
    m_form->m_projectCommands = nullptr;
}

} // namespace
