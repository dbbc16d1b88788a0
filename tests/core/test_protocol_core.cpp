/*
 * Drives a ProtocolCore from its three sides: frames through decodeFrame, the connect, send and
 * disconnect calls, and the refresh and poll passes. Fake ports, a host, a console and recording
 * instruments keep what the core hands them, and the tests compare those records. A frame first
 * changes its channel and then goes to the instruments triggered by that channel, which are known
 * only after compileInstruments. What an instrument shows and what the host paints follows at the
 * next refreshTick, called directly in most places so that no time has to pass. Only the poll
 * tests run the event loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <memory>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "test_instruments.h"

namespace {

// Each test gets a core of its own. As a fixture member it outlives the ports, hosts and
// instruments that a test body declares.
class ProtocolCoreTest : public ::testing::Test
{
protected:
    std::unique_ptr<ProtocolCore> m_t = std::make_unique<ProtocolCore>();
};

struct FrameCase
{
    const char *frame;
    // Index of the channel to check, and also the trigger of the instrument built for the case.
    int channel;
    double value; // expected channel value afterwards (channel starts at 99)
    bool accepted;
};

// Comma and point both serve as the decimal sign, and leading zeros of the channel don't count. A
// small type letter, a missing start or end sign, a space, an empty or non-numeric value and a
// number with both signs are refused, and the channel then keeps its 99.
TEST_F(ProtocolCoreTest, NumberFramesAcceptedOrRejected)
{
    const FrameCase cases[] = {
        {"#1F10;", 1, 10.0, true},       {"#12F-3.5;", 12, -3.5, true},
        {"#12F-3,5;", 12, -3.5, true},   {"#5F12,3;", 5, 12.3, true},
        {"#999F1;", 999, 1.0, true},     {"#007F1;", 7, 1.0, true},
        {"#1f10;", 1, 99.0, false},      {"#1F10", 1, 99.0, false},
        {"1F10;", 1, 99.0, false},       {"#1 F1;", 1, 99.0, false},
        {"#1F;", 1, 99.0, false},        {"#1Fabc;", 1, 99.0, false},
        {"#1F1.234,5;", 1, 99.0, false},
    };
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.frame);
        m_t->m_channel[c.channel].value = 99.0;
        // The instrument lives for one pass only, so the core is compiled again in each pass to
        // trigger the new one.
        RecordingInstrument e(1, "#" + std::to_string(c.channel));
        compileInstruments(*m_t);
        const bool forwarded = decodeFrame(*m_t, c.frame);
        EXPECT_DOUBLE_EQ(m_t->m_channel[c.channel].value, c.value);
        EXPECT_EQ(forwarded, c.accepted);
        EXPECT_EQ(e.m_values.size(), c.accepted ? 1u : 0u);
    }
}

// A channel number has one to three digits, so "#1000F1;" is refused as a whole and doesn't fall
// back to channel 100. The channels were never written here, so a stray write anywhere shows as a
// value other than 0.
TEST_F(ProtocolCoreTest, FramesWithoutTypeLetterInPlaceChangeNothing)
{
    for (const char *frame : {"#1000F1;", "#F1;", "#-1F1;", "#", ";", "", "#;"}) {
        SCOPED_TRACE(frame);
        EXPECT_FALSE(decodeFrame(*m_t, frame));
    }
    for (const Channel &k : m_t->m_channel)
        ASSERT_EQ(k.value, 0.0);
}

TEST_F(ProtocolCoreTest, ForwardedOnlyWithTriggeredInstrument)
{
    // The frame is valid and its value is stored, yet the result is false: it tells whether
    // somebody received the frame, not whether it was well formed.
    EXPECT_FALSE(decodeFrame(*m_t, "#1F10;"));
    EXPECT_DOUBLE_EQ(m_t->m_channel[1].value, 10.0);
    RecordingInstrument e(1, "#1");
    compileInstruments(*m_t);
    EXPECT_TRUE(decodeFrame(*m_t, "#1F11;"));
    ASSERT_EQ(e.m_values, std::vector<double>{11.0});
}

// A text frame keeps its payload as text even when it is a digit. An empty payload is accepted
// too, unlike in a number frame: it clears the text and leaves the label pending, so that the old
// text goes away at the next refresh.
TEST_F(ProtocolCoreTest, TextFrames)
{
    RecordingInstrument label(2, "#7");
    compileInstruments(*m_t);
    EXPECT_TRUE(decodeFrame(*m_t, "#007S7;"));
    EXPECT_EQ(m_t->m_channel[7].text, "7");
    EXPECT_EQ(label.textValue(), "7");
    EXPECT_TRUE(decodeFrame(*m_t, "#7S;"));
    EXPECT_EQ(m_t->m_channel[7].text, "");
    EXPECT_TRUE(label.pending());
    EXPECT_FALSE(label.valueIsNumber());
    // A number on the label's channel reaches Calculate, which ignores a text instrument.
    EXPECT_TRUE(decodeFrame(*m_t, "#7F1;"));
    EXPECT_TRUE(label.m_values.empty());
}

class TestConsole : public ConsoleSink
{
public:
    bool consoleActive() const override { return m_active; }
    // Makes a string of its own from the view, as a view doesn't keep the characters it points to
    // alive.
    void consoleAdd(std::string_view text) override { m_added.emplace_back(text); }
    bool m_active = false;
    std::vector<std::string> m_added;
};

// The console gets the type letter and the payload, without the channel digits and the end sign,
// and "#00S" counts as channel 0 as well. The comma and the two characters of "\n" pass through
// unchanged. Channel 0 itself stores nothing.
TEST_F(ProtocolCoreTest, ChannelZeroGoesToActiveConsoleOnly)
{
    TestConsole console;
    m_t->setConsole(&console);
    EXPECT_FALSE(decodeFrame(*m_t, "#0F12,3;"));
    console.m_active = true;
    EXPECT_TRUE(decodeFrame(*m_t, "#0F12,3;"));
    EXPECT_TRUE(decodeFrame(*m_t, "#00SHallo;"));
    EXPECT_TRUE(decodeFrame(*m_t, "#0SEins\\n;"));
    EXPECT_EQ(console.m_added, (std::vector<std::string>{"F12,3", "SHallo", "SEins\\n"}));
    EXPECT_EQ(m_t->m_channel[0].value, 0.0);
    EXPECT_EQ(m_t->m_channel[0].text, "");
}

// Each value reaches the instrument at once, but showing waits for the refresh: two frames give
// two entries in m_values and one in m_shown.
TEST_F(ProtocolCoreTest, TwoValuesBetweenRefreshesShowTheLast)
{
    RecordingInstrument e(1, "#3");
    compileInstruments(*m_t);
    decodeFrame(*m_t, "#3F1;");
    decodeFrame(*m_t, "#3F2;");
    m_t->refreshTick();
    EXPECT_EQ(e.m_values, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(e.m_shown, std::vector<double>{2.0});
    m_t->refreshTick(); // nothing pending any more
    EXPECT_EQ(e.m_shown.size(), 1u);
}

TEST_F(ProtocolCoreTest, ConnectSendDisconnect)
{
    TestPorts ports;
    RecordingHost host;
    m_t->setPorts(&ports);
    m_t->setHost(&host);
    RecordingInstrument streaming(1, "#1");
    streaming.m_streaming = true;

    // Sent while disconnected, this frame is dropped and not kept for later: after the connect
    // m_sent holds only the second one.
    m_t->send("#5F1;");
    EXPECT_TRUE(ports.m_sent.empty());

    m_t->connectPorts();
    ASSERT_TRUE(m_t->m_connected);
    EXPECT_EQ(ports.m_starts, 1);
    EXPECT_EQ(streaming.m_streamStarts, 1);
    EXPECT_TRUE(m_t->m_refreshTimer.isActive());
    EXPECT_TRUE(host.m_aliveVisible);
    ASSERT_EQ(host.m_statuses.size(), 2u);
    // A BgrColor has red in its lowest byte, so 0x00FFFF is yellow and 0x00FF00 green.
    EXPECT_EQ(host.m_statuses[0], std::make_pair(BgrColor(0x00FFFF), QString("Verbinden...")));
    EXPECT_EQ(host.m_statuses[1], std::make_pair(BgrColor(0x00FF00), QString("Verbunden")));
    EXPECT_EQ(host.m_endCompileState, 1);

    m_t->connectPorts(); // a second connect does nothing
    EXPECT_EQ(ports.m_connects, 1);

    m_t->send("#25STest;");
    EXPECT_EQ(ports.m_sent, std::vector<std::string>{"#25STest;"});

    m_t->disconnectPorts();
    EXPECT_FALSE(m_t->m_connected);
    EXPECT_FALSE(ports.m_open);
    EXPECT_EQ(streaming.m_streamStops, 1);
    EXPECT_FALSE(m_t->m_refreshTimer.isActive());
    EXPECT_FALSE(host.m_aliveVisible);
    EXPECT_EQ(host.m_statuses.back(), std::make_pair(BgrColor(0xC0C0C0), QString("Getrennt")));
    // No event loop runs in this test, so the refresh timer can't have fired; the single entry
    // comes from the pass that disconnectPorts makes itself.
    EXPECT_EQ(host.m_alive.size(), 1u); // the refresh pass after disconnecting

    m_t->disconnectPorts(); // while disconnected: nothing
    EXPECT_EQ(ports.m_disconnects, 1);
}

// A failed connect shows its reason in red on the status, short: a hint after the dash stays
// in the tooltip. The next connect or disconnect takes it away; without a reason it is "Getrennt".
TEST_F(ProtocolCoreTest, FailedConnectShowsItsReasonUntilTheNextAction)
{
    const BgrColor red = 0x0000C8;
    const BgrColor grey = 0xC0C0C0;
    const struct
    {
        QString failure;
        BgrColor brush;
        QString caption;
    } cases[] = {
        {"COM7: Gerät nicht gefunden", red, "COM7: Gerät nicht gefunden"},
        {"/dev/ttyS0: Zugriff verweigert – ist der Benutzer in der Gruppe dialout?", red,
         "/dev/ttyS0: Zugriff verweigert"},
        {"", grey, "Getrennt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failure.toStdString());
        TestPorts ports;
        ports.m_succeed = false;
        ports.m_failure = c.failure;
        RecordingHost host;
        // The core is shared by all cases, so it is pointed at the fakes of this pass before
        // anything else is called.
        m_t->setPorts(&ports);
        m_t->setHost(&host);
        m_t->connectPorts();
        EXPECT_FALSE(m_t->m_connected);
        EXPECT_EQ(ports.m_starts, 0);
        EXPECT_EQ(host.m_statuses.back(), std::make_pair(c.brush, c.caption));
        EXPECT_FALSE(host.m_aliveVisible);
        // The host hears of the outcome even when the reason is empty.
        EXPECT_EQ(host.m_problems, std::vector<QString>{c.failure});
        // The refresh pass does not touch it; "Trennen" ends it.
        m_t->refreshTick();
        EXPECT_EQ(host.m_statuses.back(), std::make_pair(c.brush, c.caption));
        m_t->disconnectPorts();
        EXPECT_EQ(host.m_statuses.back(), std::make_pair(grey, QString("Getrennt")));
        // Without a connection the call only resets the status; the ports are not asked to
        // disconnect.
        EXPECT_EQ(ports.m_disconnects, 0);

        // So does the next connect; a good one clears the reason.
        m_t->connectPorts();
        ports.m_succeed = true;
        m_t->connectPorts();
        EXPECT_EQ(host.m_statuses.back(), std::make_pair(BgrColor(0x00FF00), QString("Verbunden")));
        EXPECT_EQ(host.m_problems.back(), QString());
        // Ends the connection before the next case, where connectPorts would otherwise do nothing.
        m_t->disconnectPorts();
    }
}

// Silence turns the status yellow with its text, and green again when frames come.
TEST_F(ProtocolCoreTest, SilenceShowsInTheStatus)
{
    TestPorts ports;
    RecordingHost host;
    m_t->setPorts(&ports);
    m_t->setHost(&host);
    m_t->connectPorts();
    const std::size_t before = host.m_statuses.size();
    m_t->refreshTick();
    EXPECT_EQ(host.m_statuses.size(), before); // frames come: nothing changes
    // The status is reported only when its text changes: two passes with the same text add one
    // entry, and the count of seconds going from 4 to 5 adds another.
    ports.m_silence = "Keine Daten seit 4 s";
    m_t->refreshTick();
    m_t->refreshTick();
    ASSERT_EQ(host.m_statuses.size(), before + 1);
    EXPECT_EQ(host.m_statuses.back(),
              std::make_pair(BgrColor(0x00FFFF), QString("Keine Daten seit 4 s")));
    ports.m_silence = "Keine Daten seit 5 s";
    m_t->refreshTick();
    EXPECT_EQ(host.m_statuses.back().second, QString("Keine Daten seit 5 s"));
    ports.m_silence.clear();
    m_t->refreshTick();
    EXPECT_EQ(host.m_statuses.back(), std::make_pair(BgrColor(0x00FF00), QString("Verbunden")));
    // After disconnecting the refresh pass leaves the status alone.
    ports.m_silence = "Keine Daten seit 9 s";
    m_t->disconnectPorts();
    m_t->refreshTick();
    EXPECT_EQ(host.m_statuses.back().second, QString("Getrennt"));
}

TEST_F(ProtocolCoreTest, LostPortEndsTheConnectionFromThePollTimer)
{
    TestPorts ports;
    RecordingHost host;
    m_t->setPorts(&ports);
    m_t->setHost(&host);
    m_t->connectPorts();
    ASSERT_TRUE(m_t->m_connected);
    ports.m_failure = "COM7: Verbindung verloren: Gerät nicht mehr verfügbar";
    ports.m_lost = true;
    QElapsedTimer clock;
    clock.start();
    // The poll timer needs a running event loop. The clock ends the wait after 5 s, so a loss that
    // goes unnoticed fails the test and doesn't hang it.
    while (m_t->m_connected && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_FALSE(m_t->m_connected);
    EXPECT_GE(host.m_polls, 1);
    EXPECT_EQ(ports.m_disconnects, 1);
    // The reason replaces "Getrennt", in red.
    EXPECT_EQ(host.m_statuses.back(), std::make_pair(BgrColor(0x0000C8), ports.m_failure));
    EXPECT_EQ(host.m_problems.back(), ports.m_failure);
}

// A port that lost its line and waits says so at the next poll, without ending the connection:
// the lines go to the host, the status turns yellow at once.
TEST_F(ProtocolCoreTest, LinkNewsShowAtTheNextPoll)
{
    TestPorts ports;
    RecordingHost host;
    m_t->setPorts(&ports);
    m_t->setHost(&host);
    m_t->connectPorts();
    ports.m_news = {"COM7: Verbindung verloren: Lesefehler – warte auf Gerät …"};
    ports.m_silence = "Warte auf Gerät …";
    QElapsedTimer clock;
    clock.start();
    // Waits for the second entry, as the good connect has already left an empty one.
    while (host.m_problems.size() < 2 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_TRUE(m_t->m_connected);
    EXPECT_EQ(ports.m_disconnects, 0);
    ASSERT_EQ(host.m_problems.size(), 2u); // the empty reason of the good connect first
    EXPECT_EQ(host.m_problems.back(), "COM7: Verbindung verloren: Lesefehler – warte auf Gerät …");
    EXPECT_EQ(host.m_statuses.back(),
              std::make_pair(BgrColor(0x00FFFF), QString("Warte auf Gerät …")));
    // Disconnects while the ports and the host still exist, since the core outlives both.
    m_t->disconnectPorts();
}

TEST_F(ProtocolCoreTest, RefreshTickBlinksAlive)
{
    RecordingHost host;
    m_t->setHost(&host);
    // Works without ports or a connection. Each pass paints one colour, white first and then
    // black.
    m_t->refreshTick();
    m_t->refreshTick();
    EXPECT_EQ(host.m_alive, (std::vector<BgrColor>{0xFFFFFF, 0x000000}));
}

// Adding a trigger twice keeps one entry. An instrument that already triggers on a channel is not
// listed there as a sender as well, but the check is per channel: on channel 5 it is added.
TEST_F(ProtocolCoreTest, AddSenderSkipsInstrumentsAlreadyTriggered)
{
    RecordingInstrument e(1);
    m_t->addTrigger(4, &e);
    m_t->addTrigger(4, &e);
    EXPECT_EQ(m_t->m_channel[4].triggerList.count(), 1);
    m_t->addSender(4, &e);
    EXPECT_EQ(m_t->m_channel[4].senderList.count(), 0);
    m_t->addSender(5, &e);
    EXPECT_EQ(m_t->m_channel[5].senderList.count(), 1);
    m_t->clearTriggers();
    m_t->clearSenders();
    EXPECT_EQ(m_t->m_channel[4].triggerList.count(), 0);
    EXPECT_EQ(m_t->m_channel[5].senderList.count(), 0);
}

} // namespace
