/*
 * Tests the sheet on which serial and UDP ports are set up. Creating a port through its factory
 * adds a tile, a click on the tile marks it and fills a settings page, and leaving a field writes
 * the page back into the port and renews the tile. The first fixture drives a lone sheet tied to
 * the port list by hooks; the second starts the whole application and goes through ribbon,
 * terminal and a pseudo-terminal. Both work on one static port list, so a test has to leave it
 * empty for the next one.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../ports/port_test_support.h"
#include "app/uInit.h"
#include "app/uInterfaceSheet.h"
#include "app/uMain.h"
#include "app/uTabBar.h"
#include "app/uTermSheet.h"
#include "instruments/uShape.h"
#include "ports/uComPort.h"
#include "ports/uPortSections.h"
#include "ports/uUDPPort.h"
#include "project/uFileLoader.h"

namespace {

// Failure messages are built with stream output, which takes a std::string but not a QString.
std::string Str(const QString &s)
{
    return s.toStdString();
}

// split() keeps empty parts, so an empty memo gives one empty line and not an empty list.
QStringList Lines(const QPlainTextEdit *memo)
{
    return memo->toPlainText().split(QLatin1Char('\n'));
}

// One sheet on its own, with the port hooks installed; every port goes at the end.
class InterfaceSheetTest : public ::testing::Test
{
protected:
    // The hooks go in before a test creates a port, because a port made without them gets no tile.
    // The size leaves bare area below and beside the tiles, which some tests click at fixed
    // points.
    void SetUp() override
    {
        sheet = std::make_unique<TInterfaceSheet>();
        sheet->resize(1000, 600);
        sheet->InstallPortHooks();
        sheet->show();
    }

    // The port list outlives the sheet, so ports left behind would be counted by the next test.
    // They are removed while the sheet still exists; the opposite order has a test of its own.
    void TearDown() override
    {
        TQXPort::RemoveAll();
        sheet.reset();
    }

    // Counts from 0 at the top. at() throws on a bad index, so a missing tile fails the test
    // instead of being read past the end.
    TPortBox *Tile(int i) const { return sheet->Tiles().at(std::size_t(i)); }

    // The point is in the widget's own coordinates; the default lies so close to the corner that
    // it is inside a small label too.
    static void Click(QWidget *w, QPoint at = QPoint(2, 2))
    {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Marks a serial tile and lets the test set its fields.
    TComPort &SelectedComPort()
    {
        // The factory appends, so the new port's tile is the last one. The click makes this port
        // the selected one, which is the port the field handlers write to.
        auto *port = TComPort::Factory();
        Click(sheet->Tiles().back());
        return *port;
    }

    std::unique_ptr<TInterfaceSheet> sheet;
};

// Each tile is 55 high with a one-pixel line above it, so tile i starts at 1 + 56 * i: 1, 57, 113.
// The frame ends one pixel below the last tile, at 1 + 56 * n: 1 without ports, 169 with three.
TEST_F(InterfaceSheetTest, TilesStackWithOnePixelLinesInPortListOrder)
{
    EXPECT_EQ(sheet->Frame->height(), 1);
    TComPort::Factory();
    TUDPPort::Factory();
    TComPort::Factory();

    ASSERT_EQ(sheet->Tiles().size(), 3u);
    // Kind is 1 for a serial port and 2 for a UDP port. The mixed order shows that the tiles
    // follow the port list and are not grouped by kind.
    const int kinds[] = {1, 2, 1};
    const int tops[] = {1, 57, 113};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Tile(i)->Port, TQXPort::Ports()[std::size_t(i)]);
        EXPECT_EQ(Tile(i)->Kind, kinds[i]);
        EXPECT_EQ(Tile(i)->geometry(), QRect(0, tops[i], 352, 55)) << i;
        EXPECT_EQ(sheet->StackTop(*Tile(i)), tops[i]);
        EXPECT_EQ(Tile(i)->parentWidget(), sheet->TileParent());
        EXPECT_EQ(Tile(i)->Color(), TPortBox::NormalColor);
        EXPECT_EQ(Tile(i)->Icon->pixmap().size(), QSize(44, 12));
    }
    EXPECT_EQ(Tile(0)->TitleLabel->text(), QStringLiteral("Serielle Schnittstelle"));
    EXPECT_EQ(Tile(0)->DetailLabel->text(), QStringLiteral("COM5 | 115200 |"));
    EXPECT_EQ(Tile(1)->TitleLabel->text(), QStringLiteral("IP/UDP Socket"));
    EXPECT_EQ(Tile(1)->DetailLabel->text(),
              QStringLiteral("192.168.2.8 /15005 | 192.168.2.7 /15005 |"));

    // The grey frame lies behind the tiles and reaches one pixel below the last one.
    EXPECT_EQ(sheet->Frame->geometry(), QRect(0, 0, sheet->TileParent()->width(), 169));
    EXPECT_EQ(sheet->Frame->BrushColor(), 0x808080u);
    EXPECT_EQ(sheet->Frame->PenColor(), 0x808080u);

    // Removing the first port moves the others up.
    sheet->Select(*Tile(0));
    sheet->DeleteMarked();
    // The UDP tile moves from 57 to 1 and the last serial tile from 113 to 57; the frame shrinks
    // to 1 + 2 * 56 = 113.
    ASSERT_EQ(sheet->Tiles().size(), 2u);
    EXPECT_EQ(Tile(0)->Kind, 2);
    EXPECT_EQ(Tile(0)->y(), 1);
    EXPECT_EQ(Tile(1)->y(), 57);
    EXPECT_EQ(sheet->Frame->height(), 113);
}

TEST_F(InterfaceSheetTest, ClickSelectsTileAndShowsItsPage)
{
    auto *com = TComPort::Factory();
    auto *udp = TUDPPort::Factory();
    // These values differ from what the factories and the fields start with, so the page can only
    // show them if the selection reads the port.
    com->SetPortName("ttyUSB3");
    com->SetBaudrate(9600);
    udp->SetLocalIp("10.0.0.1");
    udp->SetLocalPort("4000");
    udp->SetClientIp("10.0.0.2");
    udp->SetClientPort("4001");
    EXPECT_TRUE(sheet->Notebook1->isHidden());

    // A click on the title label reaches the tile.
    Click(Tile(0)->TitleLabel);
    EXPECT_EQ(sheet->Marked(), Tile(0));
    EXPECT_EQ(sheet->Selected(), Tile(0));
    EXPECT_EQ(Tile(0)->Color(), TPortBox::MarkedColor);
    EXPECT_FALSE(sheet->Notebook1->isHidden());
    EXPECT_EQ(sheet->Notebook1->currentWidget(), sheet->PageComPort);
    EXPECT_EQ(sheet->ComboBoxPort->currentText(), QStringLiteral("ttyUSB3"));
    EXPECT_EQ(sheet->ComboBoxBaudrate->currentText(), QStringLiteral("9600"));

    // Another tile takes the mark and switches the page.
    Click(Tile(1));
    EXPECT_EQ(sheet->Marked(), Tile(1));
    EXPECT_EQ(Tile(0)->Color(), TPortBox::NormalColor);
    EXPECT_EQ(Tile(1)->Color(), TPortBox::MarkedColor);
    EXPECT_EQ(sheet->Notebook1->currentWidget(), sheet->PageUDPPort);
    EXPECT_EQ(sheet->ComboBoxUDPLocalIP->currentText(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(sheet->EditUDPLocalPort->text(), QStringLiteral("4000"));
    EXPECT_EQ(sheet->ComboBoxUDPClientIP->currentText(), QStringLiteral("10.0.0.2"));
    EXPECT_EQ(sheet->EditUDPClientPort->text(), QStringLiteral("4001"));

    // The empty area below the tiles unmarks and hides the settings.
    Click(sheet->TileParent(), QPoint(10, 300));
    EXPECT_EQ(sheet->Marked(), nullptr);
    EXPECT_EQ(Tile(1)->Color(), TPortBox::NormalColor);
    EXPECT_TRUE(sheet->Notebook1->isHidden());

    // So does the sheet's background.
    Click(Tile(0));
    // The tile column ends at x = 16 + 352 = 368 and the settings end at y = 16 + 320 = 336, so
    // this point lies beside the one and below the other, on bare background.
    Click(sheet->Background->widget(), QPoint(600, 500));
    EXPECT_EQ(sheet->Marked(), nullptr);
    EXPECT_TRUE(sheet->Notebook1->isHidden());
}

TEST_F(InterfaceSheetTest, DeleteKeyAndEntfernenRemoveTheMarkedPort)
{
    TComPort::Factory();
    auto *udp = TUDPPort::Factory();
    TComPort::Factory();

    // Nothing marked: nothing happens.
    sheet->DeleteMarked();
    EXPECT_EQ(TQXPort::PortCount(), 3);

    // The Delete key on the marked tile.
    Click(Tile(1));
    // Removing the port also removes the tile that is handling the key, so the test does not
    // expect the port to be gone when keyClick() returns but waits for it.
    QTest::keyClick(Tile(1), Qt::Key_Delete);
    WaitFor([] { return TQXPort::PortCount() == 2; });
    ASSERT_EQ(TQXPort::PortCount(), 2);
    // The pointer is only compared; the port behind it must not be used any more.
    EXPECT_EQ(std::count(TQXPort::Ports().begin(), TQXPort::Ports().end(), udp), 0);
    ASSERT_EQ(sheet->Tiles().size(), 2u);
    EXPECT_EQ(Tile(1)->y(), 57);
    EXPECT_EQ(sheet->Marked(), nullptr);
    EXPECT_EQ(sheet->Selected(), nullptr);
    EXPECT_TRUE(sheet->Notebook1->isHidden());
    // Other keys leave the port alone.
    Click(Tile(0));
    QTest::keyClick(Tile(0), Qt::Key_A);
    // Runs what the key press may have queued, so a removal put off until later would show in the
    // count.
    QCoreApplication::processEvents();
    EXPECT_EQ(TQXPort::PortCount(), 2);

    // "Entfernen".
    sheet->DeleteMarked();
    EXPECT_EQ(TQXPort::PortCount(), 1);
    ASSERT_EQ(sheet->Tiles().size(), 1u);
    EXPECT_EQ(Tile(0)->y(), 1);
    EXPECT_EQ(sheet->Frame->height(), 57);
    // The removal above took the marked tile, and the remaining one did not inherit the mark, so
    // this call finds nothing to delete.
    sheet->DeleteMarked();
    EXPECT_EQ(TQXPort::PortCount(), 1);
}

TEST_F(InterfaceSheetTest, RemoveAllHidesSettingsAndEmptiesTheStack)
{
    TComPort::Factory();
    TUDPPort::Factory();
    Click(Tile(1));
    // The UDP tile is marked and its page is open when the port goes, so the sheet has to drop
    // both Marked and Selected along with the tile.
    TQXPort::RemoveAll();
    EXPECT_TRUE(sheet->Tiles().empty());
    EXPECT_EQ(sheet->Marked(), nullptr);
    EXPECT_EQ(sheet->Selected(), nullptr);
    EXPECT_TRUE(sheet->Notebook1->isHidden());
    EXPECT_EQ(sheet->Frame->height(), 1);
}

TEST_F(InterfaceSheetTest, SheetGoingFirstLeavesPortsWithoutTiles)
{
    auto *com = TComPort::Factory();
    // The port stays in the list, and its Box must read null afterwards instead of naming a tile
    // that died with the sheet. TearDown() resets the empty pointer once more, which does nothing.
    sheet.reset();
    EXPECT_EQ(com->Box, nullptr);
    // Without the hooks a new port has no tile either.
    auto *udp = TUDPPort::Factory();
    EXPECT_EQ(udp->Box, nullptr);
}

TEST_F(InterfaceSheetTest, TypedSerialFieldsWriteWhenLeft)
{
    TComPort &port = SelectedComPort();
    // Leaving a typed field (editing finished) writes into the port and renews the tile.
    const struct
    {
        const char *text;
        int32_t rate; // the port's rate afterwards
    } rates[] = {
        {"250000", 250000}, // not in the list, digits only
        {"9600x", 250000},       {"", 250000}, {" 300", 250000}, {"-300", 250000}, {"+300", 250000},
        {"99999999999", 250000}, {"007", 7},
    };
    // The rows share one port, so a rejected text expects the rate that was accepted last. A sign,
    // a blank, a trailing letter, an empty field or a number too large for int32_t (99999999999)
    // leaves 250000 in place, while 007 is read as 7.
    for (const auto &c : rates) {
        sheet->ComboBoxBaudrate->setCurrentText(QString::fromLatin1(c.text));
        // Setting the text from code does not emit editingFinished, so the test emits it in place
        // of a user leaving the field.
        emit sheet->ComboBoxBaudrate->lineEdit()->editingFinished();
        EXPECT_EQ(port.Baudrate, c.rate) << c.text;
        // A rejected text stays in the field.
        EXPECT_EQ(sheet->ComboBoxBaudrate->currentText(), QString::fromLatin1(c.text));
    }

    sheet->ComboBoxPort->setCurrentText(QStringLiteral("/dev/ttyÜ0"));
    emit sheet->ComboBoxPort->lineEdit()->editingFinished();
    // The umlaut must arrive in the port with the same bytes as in this literal. The 7 in the tile
    // below is the rate the last row of the table left.
    EXPECT_EQ(port.PortName, "/dev/ttyÜ0");
    EXPECT_EQ(static_cast<TPortBox *>(port.Box.get())->DetailLabel->text(),
              QStringLiteral("/dev/ttyÜ0 | 7 |"));
}

TEST_F(InterfaceSheetTest, ChosenSerialEntriesWriteTheirCodes)
{
    TComPort &port = SelectedComPort();
    const char parities[] = {'N', 'E', 'O', 'M', 'S'};
    // Choosing from code does not emit activated either, so it is emitted by hand. Each step
    // expects another letter than the step before, so a write that does not happen is noticed.
    for (int i = 4; i >= 0; --i) {
        sheet->ComboBoxParity->setCurrentIndex(i);
        emit sheet->ComboBoxParity->activated(i);
        EXPECT_EQ(port.Parity, parities[i]) << sheet->ComboBoxParity->currentText().toStdString();
    }
    // The port stores values and not entry numbers: data-bit entry 0 means 7, and stop-bit entry 1
    // writes 2 while entry 0 writes 0.
    const int32_t dataBits[] = {7, 8};
    const int32_t stopBits[] = {0, 2};
    // Going 0, 1, 0 chooses each entry at least once after the other one; the stop bits run the
    // opposite way with 1 - i.
    for (int i : {0, 1, 0}) {
        sheet->ComboBoxDatenbit->setCurrentIndex(i);
        emit sheet->ComboBoxDatenbit->activated(i);
        EXPECT_EQ(port.DataBits, dataBits[i]);
        sheet->ComboBoxStoppbit->setCurrentIndex(1 - i);
        emit sheet->ComboBoxStoppbit->activated(1 - i);
        EXPECT_EQ(port.StopBits, stopBits[1 - i]);
    }
    // Choosing one entry writes the other fields too.
    sheet->ComboBoxPort->setCurrentText(QStringLiteral("ttyACM0"));
    sheet->ComboBoxParity->setCurrentIndex(2);
    emit sheet->ComboBoxParity->activated(2);
    // No signal was emitted for the name field. The name gets here because the handler that runs
    // for the parity writes the whole page.
    EXPECT_EQ(port.PortName, "ttyACM0");
    EXPECT_EQ(port.Parity, 'O');

    // Saved as the letter.
    EXPECT_EQ(port.GetParity(), "O");
}

TEST_F(InterfaceSheetTest, SelectingFillsSerialFieldsFromThePort)
{
    auto *port = TComPort::Factory();
    const struct
    {
        int32_t dataBits;
        char parity;
        int32_t stopBits;
        int dataIndex, parityIndex, stopIndex; // expected entries
    } cases[] = {
        {7, 'E', 2, 0, 1, 1},
        {8, 'S', 0, 1, 4, 0},
        {5, 'x', 1, 1, 4, 0}, // values without an entry leave the fields as they were
    };
    // The port's fields are set directly, so the page is not told. Unmarking first makes the click
    // a new selection that reads the port again. The order of the rows matters: 5, 'x' and 1 match
    // no entry, so the last row expects the indexes 1, 4 and 0 that the row before it left.
    for (const auto &c : cases) {
        port->DataBits = c.dataBits;
        port->Parity = c.parity;
        port->StopBits = c.stopBits;
        sheet->BackgroundClick();
        Click(Tile(0));
        EXPECT_EQ(sheet->ComboBoxDatenbit->currentIndex(), c.dataIndex) << c.dataBits;
        EXPECT_EQ(sheet->ComboBoxParity->currentIndex(), c.parityIndex) << c.parity;
        EXPECT_EQ(sheet->ComboBoxStoppbit->currentIndex(), c.stopIndex) << c.stopBits;
    }
}

TEST_F(InterfaceSheetTest, UDPFieldsAreTakenAsTyped)
{
    auto *udp = TUDPPort::Factory();
    Click(Tile(0));
    sheet->ComboBoxUDPLocalIP->setCurrentText(QStringLiteral("127.0.0.1"));
    sheet->EditUDPLocalPort->setText(QStringLiteral("0"));
    sheet->ComboBoxUDPClientIP->setCurrentText(QStringLiteral("kein Name"));
    // 70000 is above the highest UDP port number, 65535, and the client name is no address; both
    // are stored as text without a check at this point.
    sheet->EditUDPClientPort->setText(QStringLiteral("70000"));
    // Leaving any one of the four writes all of them.
    emit sheet->EditUDPClientPort->editingFinished();
    EXPECT_EQ(udp->LocalIp, "127.0.0.1");
    EXPECT_EQ(udp->LocalPort, "0");
    EXPECT_EQ(udp->ClientIp, "kein Name");
    EXPECT_EQ(udp->ClientPort, "70000");
    EXPECT_EQ(Tile(0)->DetailLabel->text(), QStringLiteral("127.0.0.1 /0 | kein Name /70000 |"));

    sheet->ComboBoxUDPLocalIP->setCurrentText(QStringLiteral("0.0.0.0"));
    emit sheet->ComboBoxUDPLocalIP->lineEdit()->editingFinished();
    EXPECT_EQ(udp->LocalIp, "0.0.0.0");

    // The serial handler does not touch a UDP port, nor the UDP handler a serial one.
    sheet->ComboBoxEditingDone();
    auto *com = TComPort::Factory();
    Click(Tile(1));
    sheet->ComboBoxUDPLocalIP->setCurrentText(QStringLiteral("1.2.3.4"));
    sheet->ParamsUDPPortEditingDone();
    EXPECT_EQ(udp->LocalIp, "0.0.0.0");
    EXPECT_EQ(com->PortName, "COM5");
}

TEST_F(InterfaceSheetTest, UpdatePortsListsTheSystemsNames)
{
    const struct
    {
        // PortNames returns all names in one string, separated by commas. An empty string gives a
        // single line saying that no port is available.
        QString names;
        QStringList lines;
    } cases[] = {
        {QString(), {QStringLiteral("Keine Schnittstellen verfügbar")}},
        {QStringLiteral("ttyS0"), {QStringLiteral("ttyS0")}},
        {QStringLiteral("ttyUSB0,ttyACM1"), {QStringLiteral("ttyUSB0"), QStringLiteral("ttyACM1")}},
    };
    EXPECT_EQ(sheet->Memo1->toPlainText(), QStringLiteral("-"));
    for (const auto &c : cases) {
        // Replacing the source of the names makes the result independent of the machine. These
        // lambdas hold locals by reference, so the list must not be refreshed once the test body
        // has ended.
        sheet->PortNames = [&c] { return c.names; };
        sheet->UpdatePorts();
        EXPECT_EQ(Lines(sheet->Memo1), c.lines) << Str(c.names);
    }

    // At most 100 names; "Aktualisieren" reads them again.
    QStringList many;
    for (int i = 0; i < 150; ++i)
        many << QStringLiteral("tty%1").arg(i);
    sheet->PortNames = [&many] { return many.join(QLatin1Char(',')); };
    sheet->ButtonRefresh->click();
    const QStringList shown = Lines(sheet->Memo1);
    // tty0 to tty149 were offered and the first 100 are kept, so the last one shown is tty99.
    ASSERT_EQ(shown.size(), 100);
    EXPECT_EQ(shown.last(), QStringLiteral("tty99"));
}

TEST_F(InterfaceSheetTest, ControlsCarryTheirNames)
{
    // findChild() looks for the Qt object name on all levels below the sheet, so nested controls
    // are found as well.
    for (const char *name :
         {"Background", "PanelPB", "ScrollBoxPB", "Frame", "Notebook1", "PageComPort",
          "PageUDPPort", "ComboBoxPort", "ComboBoxBaudrate", "ComboBoxDatenbit", "ComboBoxParity",
          "ComboBoxStoppbit", "Memo1", "ButtonRefresh", "ComboBoxUDPLocalIP", "EditUDPLocalPort",
          "ComboBoxUDPClientIP", "EditUDPClientPort"})
        EXPECT_NE(sheet->findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(sheet->ComboBoxPort->count(), 20);
    EXPECT_EQ(sheet->ComboBoxPort->currentText(), QStringLiteral("COM1"));
    EXPECT_TRUE(sheet->ComboBoxBaudrate->isEditable());
    EXPECT_EQ(sheet->ComboBoxBaudrate->count(), 15);
    EXPECT_EQ(sheet->ComboBoxBaudrate->currentText(), QStringLiteral("115200"));
    EXPECT_FALSE(sheet->ComboBoxDatenbit->isEditable());
    EXPECT_EQ(sheet->ComboBoxDatenbit->currentText(), QStringLiteral("8"));
    EXPECT_EQ(sheet->ComboBoxParity->currentText(), QStringLiteral("Keine"));
    EXPECT_EQ(sheet->ComboBoxParity->itemText(4), QStringLiteral("Leerzeichen"));
    EXPECT_EQ(sheet->ComboBoxStoppbit->currentText(), QStringLiteral("1"));
    EXPECT_EQ(sheet->PanelPB->pos(), QPoint(16, 16));
    EXPECT_EQ(sheet->PanelPB->width(), 352);
    // The settings start 8 pixels to the right of the tile column: 16 + 352 + 8 = 376.
    EXPECT_EQ(sheet->Notebook1->geometry(), QRect(376, 16, 514, 320));
}

// The whole start-up, with the real port list.
class InterfaceStartUpTest : public ::testing::Test
{
protected:
    // The sheet is a child of the form, so the pointer is borrowed and ends with the form. If the
    // sheet is missing, the fatal check leaves SetUp() and GoogleTest skips the test body.
    void SetUp() override
    {
        form = std::make_unique<TMainForm>();
        objects = CreateApplicationObjects(*form);
        sheet = form->findChild<TInterfaceSheet *>();
        ASSERT_NE(sheet, nullptr);
        sheet->PortNames = [] { return QStringLiteral("ttyTEST0"); };
    }

    // The objects were created for the form, so they go first, while it still exists.
    void TearDown() override
    {
        objects.reset();
        form.reset();
    }

    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TAppObjects> objects;
    TInterfaceSheet *sheet = nullptr;
};

TEST_F(InterfaceStartUpTest, StartsWithOneSerialPortTile)
{
    EXPECT_EQ(form->InterfaceSheet, sheet);
    ASSERT_EQ(TQXPort::PortCount(), 1);
    ASSERT_EQ(sheet->Tiles().size(), 1u);
    EXPECT_EQ(sheet->Tiles()[0]->Kind, 1);
    EXPECT_EQ(sheet->Tiles()[0]->DetailLabel->text(), QStringLiteral("COM5 | 115200 |"));
    EXPECT_TRUE(sheet->Notebook1->isHidden());
    // Compared by address: the terminal has to work on the shared port list itself and not on a
    // copy.
    EXPECT_EQ(form->Terminal->Ports(), &PortList());
    // The project file writes the port through its section.
    const std::vector<TFLSection> sections = FileLoad().PortSections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].Set, TComPort::FileSection);
    EXPECT_EQ(sections[0].Set->Tag(), "QXCOMPORT");

    // Entering interface mode renews the tiles and lists the system's ports.
    static_cast<TComPort *>(TQXPort::Ports()[0])->PortName = "ttyX";
    // PortName was written directly into the port, so it takes the mode change to bring ttyX into
    // the tile.
    form->TabBar->SetActive(4);
    EXPECT_FALSE(sheet->isHidden());
    EXPECT_EQ(sheet->Tiles()[0]->DetailLabel->text(), QStringLiteral("ttyX | 115200 |"));
    EXPECT_EQ(sheet->Memo1->toPlainText(), QStringLiteral("ttyTEST0"));
}

TEST_F(InterfaceStartUpTest, RibbonAddsAndRemovesPorts)
{
    form->TabBar->SetActive(4);
    form->BitBtnCom->click();
    form->BitBtnUDP->click();
    ASSERT_EQ(sheet->Tiles().size(), 3u);
    EXPECT_EQ(sheet->Tiles()[1]->Kind, 1);
    EXPECT_EQ(sheet->Tiles()[2]->Kind, 2);
    // Start-up already made one serial port, so the clicks added tiles 1 and 2, and tile 2 starts
    // at 1 + 2 * 56 = 113.
    EXPECT_EQ(sheet->Tiles()[2]->y(), 113);

    sheet->Select(*sheet->Tiles()[1]);
    form->BitBtnEntf->click();
    ASSERT_EQ(TQXPort::PortCount(), 2);
    EXPECT_EQ(sheet->Tiles()[1]->Kind, 2);
    EXPECT_EQ(sheet->Tiles()[1]->y(), 57);
    form->BitBtnEntf->click(); // nothing marked
    EXPECT_EQ(TQXPort::PortCount(), 2);
}

TEST_F(InterfaceStartUpTest, TerminalCheckBoxMakesTheFirstPortEcho)
{
    form->BitBtnUDP->click();
    form->BitBtnCom->click();
    const auto feeds = [] {
        std::vector<bool> f;
        for (TQXPort *p : TQXPort::Ports())
            f.push_back(p->FeedsTerminal.load());
        return f;
    };
    // The port from start-up stands first in the list, ahead of the two added above, so its flag
    // alone follows the check box.
    form->CheckBox1->setChecked(true);
    EXPECT_EQ(feeds(), (std::vector<bool>{true, false, false}));
    form->CheckBox1->setChecked(false);
    EXPECT_EQ(feeds(), (std::vector<bool>{false, false, false}));
}

TEST_F(InterfaceStartUpTest, SerialLineEndToEnd)
{
    // The test writes at one end of a pseudo-terminal and the serial port opens the other end by
    // its path, so no hardware is needed.
    Pty device;
    form->TabBar->SetActive(4);
    TPortBox *tile = sheet->Tiles().at(0);
    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    sheet->ComboBoxPort->setCurrentText(QString::fromStdString(device.Path()));
    emit sheet->ComboBoxPort->lineEdit()->editingFinished();
    EXPECT_EQ(tile->DetailLabel->text(),
              QString::fromStdString(device.Path()) + QStringLiteral(" | 115200 |"));

    form->CheckBox1->setChecked(true);
    form->ButtonConnect->click();
    ASSERT_TRUE(form->Terminal->Connected);
    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("Verbunden"));

    // The two x belong to no frame: the raw view shows them, while the command list holds only
    // '#5F30;' and channel 5 receives 30.
    device.Write("xx#5F30;");
    const auto channel5 = [this] {
        // The guard is held just for reading the value. It ends with the lambda, so decoding is
        // not held up between two tries of WaitFor().
        TDecodeGuard guard(*form->Terminal, this);
        return form->Terminal->Channel[5].Value;
    };
    EXPECT_TRUE(WaitFor([&] { return channel5() == 30.0; }));
    // The first port echoes into the terminal view.
    QTableWidget *list = form->TerminalSheet->CommandList;
    EXPECT_TRUE(WaitFor([&] { return list->rowCount() == 1; }));
    // EXPECT_TRUE goes on after a failure, and an empty table has no item at (0, 0), so the count
    // is asked again before the item is used.
    if (list->rowCount() == 1) {
        EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("1 | '#5F30;'"));
    }
    EXPECT_TRUE(WaitFor(
        [&] { return form->TerminalSheet->Memo1->toPlainText() == QStringLiteral("xx#5F30;"); }));

    // The device goes away: the connection ends by itself.
    device.CloseMaster();
    EXPECT_TRUE(WaitFor([&] { return !form->Terminal->Connected; }));
    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("Getrennt"));
}

TEST_F(InterfaceStartUpTest, ShutdownWhileConnectedStopsThePorts)
{
    Pty device;
    auto *port = static_cast<TComPort *>(TQXPort::Ports()[0]);
    port->SetPortName(device.Path());
    form->CheckBox1->setChecked(true);
    form->ButtonConnect->click();
    ASSERT_TRUE(form->Terminal->Connected);
    // Two frames are under way when the objects go, so a port may still be decoding at that
    // moment.
    device.Write("#5F1;#5F2;");
    // No waiting for the frames: the threads must be stopped before what they feed goes.
    objects.reset();
    EXPECT_EQ(TQXPort::PortCount(), 0);
}

} // namespace
