// The panel "Abfragen" on every port kind's settings page.
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "app/interface_sheet.h"
#include "app/poll_panel.h"
#include "ports/mqtt_port.h"
#include "ports/serial_port.h"
#include "ports/tcp_port.h"
#include "ports/udp_port.h"

namespace {

class PollPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hooks go in before a test creates a port, since every test expects the new port to
        // appear as the last entry of tiles().
        m_sheet = std::make_unique<InterfaceSheet>();
        m_sheet->resize(1000, 600);
        m_sheet->installPortHooks();
        m_sheet->show();
    }
    void TearDown() override
    {
        // The ports go while the sheet hooked to them in SetUp still exists; only then is the
        // sheet destroyed.
        Port::removeAll();
        m_sheet.reset();
    }

    std::unique_ptr<InterfaceSheet> m_sheet;
};

TEST_F(PollPanelTest, EveryPortKindEditsItsRequestsOnItsPage)
{
    struct Kind
    {
        const char *name;
        std::function<Port *()> create;
        // A pointer to member, not to a panel: the table names a field of the class, and the loop
        // reads it from the sheet of the running test.
        PollPanel *InterfaceSheet::*panel;
    };
    const Kind kinds[] = {
        {"serial", [] { return SerialPort::factory(); }, &InterfaceSheet::m_serialPollPanel},
        {"udp", [] { return UdpPort::factory(); }, &InterfaceSheet::m_udpPollPanel},
        {"mqtt", [] { return MqttPort::factory(); }, &InterfaceSheet::m_mqttPollPanel},
        {"tcp", [] { return TcpPort::factory(); }, &InterfaceSheet::m_tcpPollPanel},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        Port *port = k.create();
        port->setPollRequests({{500, "#1F0;"}});
        // Clicking the newest tile brings up this port's page; the check of panel->port() below
        // confirms that the right port was picked.
        QTest::mouseClick(m_sheet->tiles().back(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        PollPanel *panel = (*m_sheet).*k.panel;
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->port(), port);
        EXPECT_TRUE(panel->isVisible());
        QTableWidget *table = panel->m_table;
        ASSERT_EQ(table->rowCount(), 1);
        EXPECT_EQ(table->item(0, 0)->text(), "#1F0;");
        EXPECT_EQ(table->item(0, 1)->text(), "500");

        // A new row starts with an empty text at 1000 ms and is the port's at once.
        panel->m_addButton->click();
        ASSERT_EQ(table->rowCount(), 2);
        EXPECT_EQ(port->pollRequests().back(), (PollRequest{1000, ""}));
        table->item(1, 0)->setText("STATUS?");
        table->item(1, 1)->setText("250");
        EXPECT_EQ(port->pollRequests(),
                  (std::vector<PollRequest>{{500, "#1F0;"}, {250, "STATUS?"}}));

        // A period that is no number goes back to the one the port keeps; 0 becomes 1.
        table->item(0, 1)->setText("schnell");
        EXPECT_EQ(table->item(0, 1)->text(), "500");
        table->item(0, 1)->setText("0");
        EXPECT_EQ(port->pollRequests().front().periodMs, 1);
        EXPECT_EQ(table->item(0, 1)->text(), "1");

        // The current cell decides which row is removed: row 0 goes, and the request of row 1
        // moves up to be the only one left.
        table->setCurrentCell(0, 0);
        panel->m_removeButton->click();
        EXPECT_EQ(port->pollRequests(), (std::vector<PollRequest>{{250, "STATUS?"}}));

        // The panel lets go of a port that is removed.
        delete port;
        // Only the port was deleted. The panel belongs to the sheet and lives on, so it can still
        // be asked, and with no port it offers no adding.
        EXPECT_EQ(panel->port(), nullptr);
        EXPECT_FALSE(panel->m_addButton->isEnabled());
    }
}

TEST_F(PollPanelTest, AddStopsAtTheLargestList)
{
    Port *port = UdpPort::factory();
    QTest::mouseClick(m_sheet->tiles().back(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    PollPanel *panel = m_sheet->m_udpPollPanel;
    // Three clicks more than the list can hold. The button is disabled once the list is full, and
    // click() on a disabled button does nothing, so the size stays at MaxCount.
    for (int i = 0; i < PollRequest::MaxCount + 3; ++i)
        panel->m_addButton->click();
    EXPECT_EQ(int(port->pollRequests().size()), PollRequest::MaxCount);
    EXPECT_FALSE(panel->m_addButton->isEnabled());
}

} // namespace
