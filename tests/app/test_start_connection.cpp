// The connection asked for at start: tried again until it stands, visibly, and again when it ends
// by itself; "Trennen" and the edit mode end the trying.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/console_sheet.h"
#include "app/main_window.h"
#include "app/start_connection.h"
#include "app/startup.h"
#include "app/tab_bar.h"
#include "instruments/rectangle_shape.h"
#include "test_instruments.h"

namespace {

// The bytes are blue, green, red from the top: 0x00FFFF has no blue and full green and red, which
// is yellow and not cyan.
constexpr BgrColor Yellow = 0x00FFFF;
constexpr BgrColor Green = 0x00FF00;

// Runs StartConnection against TestPorts instead of real ports. The tests steer it with m_succeed,
// m_failure and m_lost and follow it by the number of attempts in m_connects.
class StartConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_form = std::make_unique<MainWindow>();
        m_objects = createApplicationObjects(*m_form);
        // Set before anything tries to connect, so that the attempts go to the test ports.
        m_form->m_protocolCore->setPorts(&m_ports);
        // Tab 0 is needed because the edit mode on tab 1 ends the trying.
        m_form->m_tabBar->setActive(0);
        m_ports.m_succeed = false;
        // A short interval keeps the test quick; the waits below are for states, not times.
        m_retry = std::make_unique<StartConnection>(*m_form->m_protocolCore, *m_form,
                                                    std::chrono::milliseconds(20));
        // The window gets a plain pointer; the fixture keeps the ownership.
        m_form->m_startConnection = m_retry.get();
    }

    // StartConnection holds references to the window and its protocol core, so it goes first. All
    // three are released here and not by the destructor, because m_ports is declared last and
    // would be destroyed before the window that uses it.
    void TearDown() override
    {
        m_retry.reset();
        m_objects.reset();
        m_form.reset();
    }

    bool connected() const { return m_form->m_protocolCore->m_connected; }
    QString console() const { return m_form->m_consoleSheet->m_textView->toPlainText(); }
    BgrColor statusColor() const { return m_form->m_connectStatus->brushColor(); }

    std::unique_ptr<MainWindow> m_form;
    std::unique_ptr<AppObjects> m_objects;
    std::unique_ptr<StartConnection> m_retry;
    TestPorts m_ports;
};

TEST_F(StartConnectionTest, AFailedStartIsTriedAgainVisiblyUntilItStands)
{
    m_retry->start();
    // The first attempt runs inside start(), so its failure can be checked without waiting.
    EXPECT_FALSE(connected());
    EXPECT_TRUE(m_retry->trying());
    EXPECT_EQ(m_form->m_statusCaption, QStringLiteral("Warte auf Verbindung …"));
    EXPECT_EQ(statusColor(), Yellow);
    EXPECT_TRUE(m_form->m_statusLabel->toolTip().contains(m_ports.m_failure));

    // The first attempt and at least two repeats. The 20 seconds are only a limit; the wait ends
    // as soon as the condition holds.
    QTRY_VERIFY_WITH_TIMEOUT(m_ports.m_connects >= 3, 20000);
    EXPECT_FALSE(connected());
    EXPECT_EQ(m_form->m_statusCaption, QStringLiteral("Warte auf Verbindung …"));
    EXPECT_EQ(console().count(m_ports.m_failure), 1) << "a reason is said once, not per attempt";

    // Another reason is said when it comes.
    m_ports.m_failure = QStringLiteral("COM7: Zugriff verweigert");
    const int before = m_ports.m_connects;
    // Waits for two more attempts, for example the fifth when three were made. The second one
    // could repeat the message, so the count of 1 below means something.
    QTRY_VERIFY_WITH_TIMEOUT(m_ports.m_connects > before + 1, 20000);
    EXPECT_EQ(console().count(QStringLiteral("COM7: Zugriff verweigert")), 1);

    m_ports.m_succeed = true;
    QTRY_VERIFY_WITH_TIMEOUT(connected(), 20000);
    EXPECT_EQ(m_form->m_statusCaption, QStringLiteral("Verbunden"));
    EXPECT_EQ(statusColor(), Green);
    EXPECT_TRUE(console().contains(QStringLiteral("Verbunden nach ")));
    EXPECT_TRUE(m_retry->trying()) << "a later loss is tried again too";
}

TEST_F(StartConnectionTest, AConnectionThatEndsByItselfIsTriedAgain)
{
    m_ports.m_succeed = true;
    m_retry->start();
    ASSERT_TRUE(connected());
    EXPECT_EQ(m_ports.m_connects, 1);

    // Success is switched off before the loss. In the other order a retry could connect at once
    // and the unconnected state would be missed.
    m_ports.m_succeed = false;
    m_ports.m_lost = true;
    QTRY_VERIFY_WITH_TIMEOUT(!connected(), 20000);
    // Cleared again so that the connection made later is not lost as well.
    m_ports.m_lost = false;
    QTRY_COMPARE_WITH_TIMEOUT(m_form->m_statusCaption, QStringLiteral("Warte auf Verbindung …"),
                              20000);
    // One successful attempt at the start and at least two failed ones since the loss.
    QTRY_VERIFY_WITH_TIMEOUT(m_ports.m_connects >= 3, 20000);
    m_ports.m_succeed = true;
    QTRY_VERIFY_WITH_TIMEOUT(connected(), 20000);
}

// What ends the trying: the user's "Trennen" (on any page), the edit mode, closing the window.
TEST_F(StartConnectionTest, DisconnectAndEditModeEndTheTrying)
{
    const struct
    {
        const char *name;
        std::function<void(MainWindow &)> end;
    } ways[] = {
        {"Trennen", [](MainWindow &f) { f.m_disconnectButton->click(); }},
        {"Trennen of the console", [](MainWindow &f) { f.m_consoleDisconnectButton->click(); }},
        {"edit mode", [](MainWindow &f) { f.m_tabBar->setActive(1); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        // Back to the run page before the next start, as the edit mode would end the trying.
        m_form->m_tabBar->setActive(0);
        m_retry->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_ports.m_connects >= 2, 20000);
        way.end(*m_form);
        // Ending may take effect only through the event loop, so the state is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(!m_retry->trying(), 20000);
        const int attempts = m_ports.m_connects;
        // One more round of the event loop would run a pending attempt.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_ports.m_connects, attempts);
        EXPECT_FALSE(connected());
    }
}

} // namespace
