#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "editing/edit_mode.h"
#include "instruments/push_button.h"
#include "instruments/send_repeater.h"
#include "instruments/set_point.h"
#include "instruments/text_sender.h"
#include "kind_test_util.h"
#include "test_instruments.h"

namespace {

// Repeats are counted in the ports' record; the periods are short so that the waits for them are
// short, and every wait is for a state with a generous deadline.
constexpr int PeriodMs = 20;
constexpr int Deadline = 10000;

class SendRepeaterTest : public KindTest
{
protected:
    ProtocolCore m_core;
    TestPorts m_ports;

    void SetUp() override
    {
        registerButtonSection(sectionRegistry());
        registerTextSenderSection(sectionRegistry());
        registerSetPointSection(sectionRegistry());
        KindTest::SetUp();
        m_core.setPorts(&m_ports);
        setAppProtocolCore(&m_core);
    }
    void TearDown() override
    {
        SendRepeater::setEditMode(false);
        m_core.disconnectPorts();
        setAppProtocolCore(nullptr);
        KindTest::TearDown();
    }

    long count(const std::string &frame) const
    {
        return std::count(m_ports.m_sent.begin(), m_ports.m_sent.end(), frame);
    }
};

// One sending instrument as the table below drives it: how the user starts the repeats, how the
// frame looks, and how a press ends (the on/off mode's release adds its "F0;").
struct Sender
{
    const char *name;
    std::function<SendRepeater *(int period)> create;
    std::function<void()> start;
    std::function<void()> stop;
    std::string frame;
    std::vector<std::string> afterStop;
};

TEST_F(SendRepeaterTest, HeldFramesRepeatUntilReleaseDisconnectOrEditMode)
{
    PushButton *button = nullptr;
    PushButton *onOff = nullptr;
    TextSender *sender = nullptr;
    SetPoint *setPoint = nullptr;
    const std::vector<Sender> senders = {
        {"button",
         [&](int period) {
             button = createButton();
             button->setSource("#5");
             button->setRepeatPeriod(period);
             return button->m_repeater;
         },
         [&] { QTest::mousePress(button->m_button, Qt::LeftButton); },
         [&] { QTest::mouseRelease(button->m_button, Qt::LeftButton); },
         "#5F1;",
         {}},
        {"on/off button",
         [&](int period) {
             onOff = createButton();
             onOff->setSource("#6");
             onOff->setDoubleNotify(true);
             onOff->setRepeatPeriod(period);
             return onOff->m_repeater;
         },
         [&] { QTest::mousePress(onOff->m_button, Qt::LeftButton); },
         [&] { QTest::mouseRelease(onOff->m_button, Qt::LeftButton); },
         "#6F1;",
         {"#6F0;"}},
        {"text sender",
         [&](int period) {
             sender = createTextSender();
             sender->setSource("#7");
             sender->setEditText("go");
             sender->setRepeatPeriod(period);
             return sender->m_repeater;
         },
         [&] { QTest::keyClick(sender->m_edit, Qt::Key_Return); },
         // A text sender holds its frame until the connection or the edit mode ends it.
         [&] { m_core.disconnectPorts(); },
         "#7Sgo;",
         {}},
        {"set-point",
         [&](int period) {
             setPoint = createSetPoint();
             setPoint->setSource("#8");
             setPoint->setValue(42);
             setPoint->setRepeatPeriod(period);
             return setPoint->m_repeater;
         },
         [&] { QTest::keyClick(setPoint->m_edit, Qt::Key_Return); },
         // The value set is held like a text sender's text.
         [&] { m_core.disconnectPorts(); },
         "#8F42;",
         {}},
    };
    enum class End { Stop, Disconnect, EditMode };
    for (const Sender &s : senders) {
        for (const End end : {End::Stop, End::Disconnect, End::EditMode}) {
            SCOPED_TRACE(std::string(s.name) + " end " + std::to_string(int(end)));
            SendRepeater *repeater = s.create(PeriodMs);
            compileInstruments(m_core);
            m_core.connectPorts();
            m_ports.m_sent.clear();

            s.start();
            // The first frame goes out at once, the copies follow while held.
            ASSERT_EQ(m_ports.m_sent.size(), 1u);
            EXPECT_EQ(m_ports.m_sent.front(), s.frame);
            QTRY_VERIFY_WITH_TIMEOUT(count(s.frame) >= 4, Deadline);
            EXPECT_EQ(std::size_t(count(s.frame)), m_ports.m_sent.size()) << "only the frame";

            switch (end) {
            case End::Stop:
                s.stop();
                break;
            case End::Disconnect:
                m_core.disconnectPorts();
                break;
            case End::EditMode:
                SendRepeater::setEditMode(true);
                break;
            }
            EXPECT_FALSE(repeater->isHeld());
            const std::size_t sent = m_ports.m_sent.size();
            if (end != End::Stop) {
                // A new hold is refused in the edit mode and without a connection.
                repeater->hold(s.frame);
                EXPECT_FALSE(repeater->isHeld());
            }
            // Events still queued change nothing once the repeats stopped.
            QCoreApplication::processEvents();
            EXPECT_EQ(m_ports.m_sent.size(), sent);
            if (end == End::Stop && !s.afterStop.empty()) {
                EXPECT_EQ(m_ports.m_sent.back(), s.afterStop.back());
            }

            SendRepeater::setEditMode(false);
            m_core.disconnectPorts();
            delete dynamic_cast<Instrument *>(repeater->parent());
        }
    }
}

TEST_F(SendRepeaterTest, WithoutPeriodNothingRepeats)
{
    PushButton *button = createButton();
    button->setSource("#5");
    button->setDoubleNotify(true);
    TextSender *sender = createTextSender();
    sender->setSource("#7");
    compileInstruments(m_core);
    m_core.connectPorts();
    QTest::mousePress(button->m_button, Qt::LeftButton);
    QTest::keyClick(sender->m_edit, Qt::Key_Return);
    EXPECT_FALSE(button->m_repeater->isHeld());
    EXPECT_FALSE(sender->m_repeater->isHeld());
    // A period set to 0 while held ends the hold.
    button->setRepeatPeriod(PeriodMs);
    QTest::mouseRelease(button->m_button, Qt::LeftButton);
    QTest::mousePress(button->m_button, Qt::LeftButton);
    EXPECT_TRUE(button->m_repeater->isHeld());
    button->setRepeatPeriod(0);
    EXPECT_FALSE(button->m_repeater->isHeld());
    // Out-of-range periods are brought into range.
    button->setRepeatPeriod(-5);
    EXPECT_EQ(button->getRepeatPeriod(), 0);
    button->setRepeatPeriod(SendRepeater::MaxPeriodMs + 1);
    EXPECT_EQ(button->getRepeatPeriod(), SendRepeater::MaxPeriodMs);
}

TEST_F(SendRepeaterTest, RepeatingButtonSendsOncePerPressAndKeepsTheKeyboardClick)
{
    PushButton *button = createButton();
    button->setSource("#5");
    // Long enough that no copy comes between the steps below.
    button->setRepeatPeriod(SendRepeater::MaxPeriodMs);
    compileInstruments(m_core);
    m_core.connectPorts();
    QTest::mouseClick(button->m_button, Qt::LeftButton);
    EXPECT_EQ(m_ports.m_sent, (std::vector<std::string>{"#5F1;"})) << "the click adds nothing";
    QTest::keyClick(button->m_button, Qt::Key_Space);
    EXPECT_EQ(m_ports.m_sent.size(), 2u);
    // A press released outside the button makes no click; the next keyboard click still sends.
    QTest::mousePress(button->m_button, Qt::LeftButton);
    QTest::mouseRelease(button->m_button, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_EQ(m_ports.m_sent.size(), 3u);
    QCoreApplication::processEvents();
    QTest::keyClick(button->m_button, Qt::Key_Space);
    EXPECT_EQ(m_ports.m_sent.size(), 4u);
    // Other mouse buttons neither click nor repeat in the normal mode.
    const std::size_t sent = m_ports.m_sent.size();
    QTest::mousePress(button->m_button, Qt::RightButton);
    EXPECT_FALSE(button->m_repeater->isHeld());
    QTest::mouseRelease(button->m_button, Qt::RightButton);
    EXPECT_EQ(m_ports.m_sent.size(), sent);
}

TEST_F(SendRepeaterTest, RefusedPressesHoldNothing)
{
    PushButton *button = createButton();
    button->setSource("#5+1"); // not one channel
    button->setRepeatPeriod(PeriodMs);
    compileInstruments(m_core);
    QTest::mousePress(button->m_button, Qt::LeftButton); // not connected
    EXPECT_FALSE(button->m_repeater->isHeld());
    QTest::mouseRelease(button->m_button, Qt::LeftButton);
    m_core.connectPorts();
    QTest::mousePress(button->m_button, Qt::LeftButton); // connected, invalid output
    EXPECT_FALSE(button->m_repeater->isHeld());
    QTest::mouseRelease(button->m_button, Qt::LeftButton);
    EXPECT_TRUE(m_ports.m_sent.empty());
}

TEST_F(SendRepeaterTest, TextSenderRepeatsTheTextItSentNotTheOneTypedSince)
{
    TextSender *sender = createTextSender();
    sender->setSource("#7");
    sender->setEditText("alt");
    sender->setRepeatPeriod(PeriodMs);
    compileInstruments(m_core);
    m_core.connectPorts();
    sender->sendText();
    sender->m_edit->setText("neu");
    QTRY_VERIFY_WITH_TIMEOUT(count("#7Salt;") >= 3, Deadline);
    EXPECT_EQ(count("#7Sneu;"), 0);
    sender->sendText();
    QTRY_VERIFY_WITH_TIMEOUT(count("#7Sneu;") >= 3, Deadline);
}

TEST_F(SendRepeaterTest, TheEditLayerSwitchesTheRepeatsOffAndOnAgain)
{
    PushButton *button = createButton();
    button->setSource("#5");
    button->setDoubleNotify(true);
    button->setRepeatPeriod(PeriodMs);
    compileInstruments(m_core);
    m_core.connectPorts();
    auto *layer = new EditLayer(&m_canvas);
    QTest::mousePress(button->m_button, Qt::LeftButton);
    EXPECT_TRUE(button->m_repeater->isHeld());
    layer->setEditMode(true);
    EXPECT_FALSE(button->m_repeater->isHeld());
    EXPECT_TRUE(SendRepeater::editMode());
    layer->setEditMode(false);
    EXPECT_FALSE(SendRepeater::editMode());
    layer->setEditMode(true);
    // A layer that goes while editing ends the edit mode for the repeats too.
    delete layer;
    EXPECT_FALSE(SendRepeater::editMode());
    QTest::mouseRelease(button->m_button, Qt::LeftButton);
    QTest::mousePress(button->m_button, Qt::LeftButton);
    EXPECT_TRUE(button->m_repeater->isHeld());
}

} // namespace
