#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <memory>

#include "core/uCompile.h"
#include "core/uTerminal.h"
#include "test_elements.h"

namespace {

class TerminalTest : public ::testing::Test
{
protected:
    std::unique_ptr<TTerminal> t = std::make_unique<TTerminal>();
};

struct FrameCase
{
    const char *frame;
    // Also used to build the trigger text: 12 gives "#12".
    int channel;
    double value; // expected channel value afterwards (channel starts at 99)
    bool accepted;
};

TEST_F(TerminalTest, NumberFramesAcceptedOrRejected)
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
        // Starting from 99, a refused frame can be told from one that was read as 0.
        t->Channel[c.channel].Value = 99.0;
        TRecordingElement e(1, "#" + std::to_string(c.channel));
        CompileInstruments(*t);
        const bool forwarded = DecodeFrame(*t, c.frame);
        EXPECT_DOUBLE_EQ(t->Channel[c.channel].Value, c.value);
        EXPECT_EQ(forwarded, c.accepted);
        EXPECT_EQ(e.values.size(), c.accepted ? 1u : 0u);
    }
}

// None of these has one to three digits and a type letter right after the start sign. The loop
// over the channels shows that no part of them was taken for a shorter valid frame.
TEST_F(TerminalTest, FramesWithoutTypeLetterInPlaceChangeNothing)
{
    for (const char *frame : {"#1000F1;", "#F1;", "#-1F1;", "#", ";", "", "#;"}) {
        SCOPED_TRACE(frame);
        EXPECT_FALSE(DecodeFrame(*t, frame));
    }
    for (const TKanal &k : t->Channel)
        ASSERT_EQ(k.Value, 0.0);
}

// The same channel is used before and after compiling: the first frame is stored but reaches
// nobody, so only 11 arrives at the instrument. Values from before aren't handed on later.
TEST_F(TerminalTest, ForwardedOnlyWithTriggeredInstrument)
{
    EXPECT_FALSE(DecodeFrame(*t, "#1F10;"));
    EXPECT_DOUBLE_EQ(t->Channel[1].Value, 10.0);
    TRecordingElement e(1, "#1");
    CompileInstruments(*t);
    EXPECT_TRUE(DecodeFrame(*t, "#1F11;"));
    ASSERT_EQ(e.values, std::vector<double>{11.0});
}

TEST_F(TerminalTest, TextFrames)
{
    TRecordingElement label(2, "#7");
    CompileInstruments(*t);
    EXPECT_TRUE(DecodeFrame(*t, "#007S7;"));
    EXPECT_EQ(t->Channel[7].Text, "7");
    EXPECT_EQ(label.TextValue(), "7");
    // An empty text is a valid payload and counts as news: the label becomes pending, so the
    // refresh can clear what it showed.
    EXPECT_TRUE(DecodeFrame(*t, "#7S;"));
    EXPECT_EQ(t->Channel[7].Text, "");
    EXPECT_TRUE(label.Pending());
    EXPECT_FALSE(label.ValueIsNumber());
    // A number on the label's channel reaches Calculate, which ignores a text instrument.
    EXPECT_TRUE(DecodeFrame(*t, "#7F1;"));
    EXPECT_TRUE(label.values.empty());
}

// Switched on and off by the test through a plain field; the received texts are copied into
// strings.
class TestConsole : public TConsoleSink
{
public:
    bool ConsoleActive() const override { return active; }
    void ConsoleAdd(std::string_view text) override { added.emplace_back(text); }
    bool active = false;
    std::vector<std::string> added;
};

TEST_F(TerminalTest, ChannelZeroGoesToActiveConsoleOnly)
{
    TestConsole console;
    t->SetConsole(&console);
    // The console is set but not active, so the frame goes nowhere and the result is false. It
    // isn't kept either: the list below starts with the frame sent after switching on.
    EXPECT_FALSE(DecodeFrame(*t, "#0F12,3;"));
    console.active = true;
    EXPECT_TRUE(DecodeFrame(*t, "#0F12,3;"));
    EXPECT_TRUE(DecodeFrame(*t, "#00SHallo;"));
    EXPECT_TRUE(DecodeFrame(*t, "#0SEins\\n;"));
    EXPECT_EQ(console.added, (std::vector<std::string>{"F12,3", "SHallo", "SEins\\n"}));
    EXPECT_EQ(t->Channel[0].Value, 0.0);
    EXPECT_EQ(t->Channel[0].Text, "");
}

TEST_F(TerminalTest, TwoValuesBetweenRefreshesShowTheLast)
{
    TRecordingElement e(1, "#3");
    CompileInstruments(*t);
    DecodeFrame(*t, "#3F1;");
    DecodeFrame(*t, "#3F2;");
    // Both values have arrived by now; this one pass shows the instrument once, with the later
    // value.
    t->RefreshTick();
    EXPECT_EQ(e.values, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(e.shown, std::vector<double>{2.0});
    t->RefreshTick(); // nothing pending any more
    EXPECT_EQ(e.shown.size(), 1u);
}

// Keeps each call of the terminal in order, or counts it, so that tests can check sequences such
// as "Verbinden..." before "Verbunden" as well as the last state.
class RecordingHost : public TTerminalHost
{
public:
    void ShowConnectStatus(TColor brush, const QString &caption) override
    {
        statuses.emplace_back(brush, caption);
    }
    void SetAliveVisible(bool v) override { aliveVisible = v; }
    void PaintAlive(TColor c) override { alive.push_back(c); }
    void UpdateViewStatus() override { ++viewUpdates; }
    void EndCompileState() override { ++endCompileState; }
    void PollStep() override { ++polls; }

    std::vector<std::pair<TColor, QString>> statuses;
    bool aliveVisible = false;
    std::vector<TColor> alive;
    int viewUpdates = 0;
    int endCompileState = 0;
    int polls = 0;
};

TEST_F(TerminalTest, ConnectSendDisconnect)
{
    TTestPorts ports;
    RecordingHost host;
    t->SetPorts(&ports);
    t->SetHost(&host);
    TRecordingElement streaming(1, "#1");
    streaming.Streaming = true;

    // Nothing is open yet, so the frame is dropped; the list after connecting holds only the later
    // one.
    t->Send("#5F1;");
    EXPECT_TRUE(ports.sent.empty());

    // Runs to the end without an event loop: ports, streaming instruments, timer and host can be
    // checked right after the call.
    t->Connect();
    ASSERT_TRUE(t->Connected);
    EXPECT_EQ(ports.starts, 1);
    EXPECT_EQ(streaming.streamStarts, 1);
    EXPECT_TRUE(t->RefreshTimer.isActive());
    EXPECT_TRUE(host.aliveVisible);
    ASSERT_EQ(host.statuses.size(), 2u);
    EXPECT_EQ(host.statuses[0], std::make_pair(TColor(0x00FFFF), QString("Verbinden...")));
    EXPECT_EQ(host.statuses[1], std::make_pair(TColor(0x00FF00), QString("Verbunden")));
    EXPECT_EQ(host.endCompileState, 1);

    t->Connect(); // a second connect does nothing
    EXPECT_EQ(ports.connects, 1);

    t->Send("#25STest;");
    EXPECT_EQ(ports.sent, std::vector<std::string>{"#25STest;"});

    t->Disconnect();
    EXPECT_FALSE(t->Connected);
    EXPECT_FALSE(ports.open);
    EXPECT_EQ(streaming.streamStops, 1);
    EXPECT_FALSE(t->RefreshTimer.isActive());
    EXPECT_FALSE(host.aliveVisible);
    EXPECT_EQ(host.statuses.back(), std::make_pair(TColor(0xC0C0C0), QString("Getrennt")));
    // The timer had no event loop to fire in, so this one entry was painted by Disconnect itself.
    EXPECT_EQ(host.alive.size(), 1u); // the refresh pass after disconnecting

    t->Disconnect(); // while disconnected: nothing
    EXPECT_EQ(ports.disconnects, 1);
}

// When the ports can't be opened they are not started either, and the status ends in grey instead
// of staying at "Verbinden...".
TEST_F(TerminalTest, FailedConnectShowsDisconnected)
{
    TTestPorts ports;
    ports.succeed = false;
    RecordingHost host;
    t->SetPorts(&ports);
    t->SetHost(&host);
    t->Connect();
    EXPECT_FALSE(t->Connected);
    EXPECT_EQ(ports.starts, 0);
    EXPECT_EQ(host.statuses.back(), std::make_pair(TColor(0xC0C0C0), QString("Getrennt")));
    EXPECT_FALSE(host.aliveVisible);
}

TEST_F(TerminalTest, LostPortEndsTheConnectionFromThePollTimer)
{
    TTestPorts ports;
    RecordingHost host;
    t->SetPorts(&ports);
    t->SetHost(&host);
    t->Connect();
    ASSERT_TRUE(t->Connected);
    ports.lost = true;
    QElapsedTimer clock;
    clock.start();
    // The loss is noticed in the poll timer, which needs the event loop. The limit of 5 s turns a
    // missed loss into a failed check.
    while (t->Connected && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_FALSE(t->Connected);
    EXPECT_GE(host.polls, 1);
    EXPECT_EQ(ports.disconnects, 1);
}

TEST_F(TerminalTest, RefreshTickBlinksAlive)
{
    RecordingHost host;
    t->SetHost(&host);
    t->RefreshTick();
    t->RefreshTick();
    // One entry per pass, white and then black, without any connection.
    EXPECT_EQ(host.alive, (std::vector<TColor>{0xFFFFFF, 0x000000}));
}

// The second AddTrigger changes nothing. AddSender looks at the triggers of the same channel only:
// channel 4 refuses the instrument, channel 5 takes it. Clearing empties the lists without a
// channel being named.
TEST_F(TerminalTest, AddSenderSkipsInstrumentsAlreadyTriggered)
{
    TRecordingElement e(1);
    t->AddTrigger(4, &e);
    t->AddTrigger(4, &e);
    EXPECT_EQ(t->Channel[4].TriggerList.Count(), 1);
    t->AddSender(4, &e);
    EXPECT_EQ(t->Channel[4].SenderList.Count(), 0);
    t->AddSender(5, &e);
    EXPECT_EQ(t->Channel[5].SenderList.Count(), 1);
    t->ClearTriggers();
    t->ClearSenders();
    EXPECT_EQ(t->Channel[4].TriggerList.Count(), 0);
    EXPECT_EQ(t->Channel[5].SenderList.Count(), 0);
}

} // namespace
