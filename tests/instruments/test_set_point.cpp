/*
 * Tests the set-point, a control that sends a number to a device and can compare it with a value
 * read back. The range tests check the plain arithmetic: fitting, slider positions, and reading
 * and writing numbers. The widget tests act as the user on the box, step buttons, slider or dial
 * and then compare the frames recorded by the test ports. A typical path is setSource,
 * compileInstruments, connectPorts, a user action, then a look at m_sent. Values reported by the
 * device come in through decodeFrame and refreshTick. The fixture's core, default locale and blink
 * bars are shared state that TearDown has to clear.
 */
#include <QApplication>
#include <QDial>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <optional>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "instruments/colors.h"
#include "instruments/rectangle_shape.h"
#include "instruments/send_blink.h"
#include "instruments/send_repeater.h"
#include "instruments/set_point.h"
#include "kind_test_util.h"
#include "test_instruments.h"

namespace {

using Frames = std::vector<std::string>;

TEST(SetPointRangeTest, FitsToTheRangeTheStepAndTheDecimals)
{
    struct Case
    {
        double minimum, maximum, step;
        int decimals;
        double typed;
        double fitted;
    };
    // For the half step, 12.3 / 0.5 = 24.6 goes to step 25, which is 12.5. From 10 in steps of 3
    // the grid is 10, 13, 16, 19, so 20 falls back to 19. Rounding 1.25 to one decimal would give
    // 1.3, above the maximum, so 1.2 is taken.
    const Case cases[] = {
        {0, 100, 1, 0, 42.4, 42},     // rounded to the step
        {0, 100, 1, 0, 42.5, 43},     // half way goes up
        {0, 100, 1, 0, 250, 100},     // clamped above
        {0, 100, 1, 0, -3, 0},        // clamped below
        {0, 50, 0.5, 1, 12.3, 12.5},  // a step of one half
        {10, 20, 3, 0, 20, 19},       // the upper end off the grid: the last step inside
        {10, 20, 3, 0, 14, 13},       // the grid counts from the lower end
        {100, 0, 1, 0, 250, 100},     // minimum above maximum: the same range
        {-5, 5, 0, 2, 1.23456, 1.23}, // no step: only the decimals
        {0, 1.25, 0, 1, 1.25, 1.2},   // rounding to the decimals stays inside
        {-1, 1, 0.1, 1, -0.04, 0},    // never a negative zero
        {0, 1, 0.1, 1, 0.3, 0.3},     // 0.1 * 3 is written as 0.3
        {0, 100, 1, 0, std::nan(""), 0},
    };
    for (const Case &c : cases) {
        const SetPointRange range{c.minimum, c.maximum, c.step, c.decimals};
        const double fitted = range.fit(c.typed);
        EXPECT_DOUBLE_EQ(fitted, c.fitted)
            << c.minimum << ".." << c.maximum << " step " << c.step << " typed " << c.typed;
        // EXPECT_DOUBLE_EQ takes -0.0 and 0.0 as equal, so the sign has to be checked on its own.
        // A negative zero could otherwise show up as a minus sign in front of a zero.
        EXPECT_FALSE(std::signbit(fitted) && fitted == 0.0);
    }
}

TEST(SetPointRangeTest, SliderPositionsCoverTheRangeInSteps)
{
    const SetPointRange range{-10, 10, 0.5, 1};
    // The range is 20 wide and 20 / 0.5 = 40, so positions run from 0 to 40, both ends included.
    // The value 2.5 lies 12.5 above the lower end, which is position 25.
    EXPECT_EQ(range.positions(), 40);
    EXPECT_DOUBLE_EQ(range.valueAt(0), -10);
    EXPECT_DOUBLE_EQ(range.valueAt(1), -9.5);
    EXPECT_DOUBLE_EQ(range.valueAt(40), 10);
    EXPECT_EQ(range.positionOf(2.5), 25);
    // A range too fine for a slider is spread evenly over its positions.
    const SetPointRange fine{0, 1e9, 0.001, 3};
    // 1e9 / 0.001 would be 1e12 steps, so the count is capped at 100000. One position is then
    // worth 10000, and position 50000 is 5e8.
    EXPECT_EQ(fine.positions(), 100000);
    EXPECT_DOUBLE_EQ(fine.valueAt(50000), 5e8);
    EXPECT_EQ(fine.positionOf(5e8), 50000);
    // Without a step the last decimal is the step.
    EXPECT_DOUBLE_EQ((SetPointRange{0, 1, 0, 2}).clickStep(), 0.01);
}

TEST(SetPointRangeTest, FrameNumberHasAPointAndTheDecimalsAndNoExponent)
{
    // The C library's own locale must not change the frame.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // The German C locale makes printf-style functions write a decimal comma, which must not get
    // into a frame. The old name is held in a std::string because a later setlocale call may
    // overwrite the text its pointer refers to.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // The number of decimals is fixed, so 12.5 with three becomes "12.500" and 1e-7 with two
    // becomes "0.00" instead of an exponent. -0.0001 rounds to zero and loses its minus sign.
    const struct
    {
        double value;
        int decimals;
        const char *text;
    } cases[] = {
        {12.5, 1, "12.5"},         {12.5, 3, "12.500"},
        {1e11, 0, "100000000000"}, {1e-7, 2, "0.00"},
        {-0.0001, 2, "0.00"},      {-2.5, 1, "-2.5"},
        {0.1 + 0.2, 2, "0.30"},    {1234567.891, 2, "1234567.89"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(setPointFrameNumber(c.value, c.decimals), c.text) << c.value;
    // The C locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, before.c_str());
}

TEST(SetPointRangeTest, TypedNumbersTakeEitherSeparator)
{
    // An empty optional means the text is refused. Blanks around the number are accepted but not
    // inside it, one separator is allowed but not both kinds, and "nan" and "inf" are refused
    // although C's own number parsing accepts them.
    const struct
    {
        const char *text;
        std::optional<double> value;
    } cases[] = {
        {"12,5", 12.5}, {"12.5", 12.5}, {" 7 ", 7.0}, {"-3", -3.0}, {"abc", {}}, {"1,2.3", {}},
        {"", {}},       {"12 5", {}},   {"nan", {}},  {"inf", {}},  {"5;", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readSetPointText(c.text), c.value) << c.text;
}

// Colours hold blue in the high byte and red in the low one, so 0x00FFFF is green plus red, which
// gives yellow, and 0x0000FF is pure red.
constexpr BgrColor Green = 0x008000;
constexpr BgrColor Yellow = 0x00FFFF;
constexpr BgrColor Red = 0x0000FF;

// A set-point on the canvas with a protocol core whose ports record what is sent; German
// locale unless a test sets another.
class SetPointTest : public KindTestOf<registerSetPointSection>
{
protected:
    ProtocolCore m_core;
    TestPorts m_ports;
    // The helpers below work on this pointer. A test that deletes the set-point has to assign it
    // again, for example from newest(), before it uses them.
    SetPoint *m_setPoint = nullptr;

    void SetUp() override
    {
        KindTestOf::SetUp();
        // The default locale is shared by the whole process; TearDown sets it back to the C
        // locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        m_core.setPorts(&m_ports);
        setAppProtocolCore(&m_core);
        m_setPoint = createSetPoint();
    }
    void TearDown() override
    {
        m_core.disconnectPorts();
        // m_core is a member of the fixture and dies with it, so the application must not keep
        // pointing to it.
        setAppProtocolCore(nullptr);
        // A blink bar is removed at its sixth tick, so six ticks end even one that has just
        // started.
        for (int tick = 0; tick < 6; ++tick)
            SendBlink::tickAll();
        QLocale::setDefault(QLocale::c());
        KindTestOf::TearDown();
    }

    // Output "#5", range 0 to 50 in steps of 0.5 with one decimal, connected.
    void connectWithRange()
    {
        m_setPoint->setSource("#5");
        m_setPoint->setMinimum(0);
        m_setPoint->setMaximum(50);
        m_setPoint->setStep(0.5);
        m_setPoint->setDecimals(1);
        // Compiling comes after the source is set, since it is the compiled output that decides
        // whether a value can be sent.
        compileInstruments(m_core);
        m_core.connectPorts();
        ASSERT_TRUE(m_core.m_connected);
    }

    // Replaces the box's text as the user types it.
    void type(const QString &text)
    {
        m_setPoint->m_edit->selectAll();
        QTest::keyClicks(m_setPoint->m_edit, text.isEmpty() ? QString() : text);
        // With an empty text there is no key press to replace the selection, so Backspace deletes
        // it.
        if (text.isEmpty())
            QTest::keyClick(m_setPoint->m_edit, Qt::Key_Backspace);
    }
    void leaveBox()
    {
        // The event is sent straight to the box, so leaving it can be tested without the window
        // having the real keyboard focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(m_setPoint->m_edit, &out);
    }

    // The colours of the blink bars running on the set-point now.
    std::vector<BgrColor> blinks() const
    {
        // The set-point's own frame is a RectangleShape and a direct child too, so it is left out;
        // what remains are the blink bars.
        std::vector<BgrColor> colours;
        for (const RectangleShape *s :
             m_setPoint->findChildren<RectangleShape *>(Qt::FindDirectChildrenOnly))
            if (s != m_setPoint->m_frame)
                colours.push_back(s->brushColor());
        return colours;
    }
    // The set-point made last; its read-back input follows it in the element list.
    static SetPoint *newest()
    {
        // Searches from the end and skips elements of other kinds. The result is null when the
        // list has no set-point, which callers check before using it.
        for (int i = instrumentList().count() - 1; i >= 0; --i)
            if (auto *setPoint = dynamic_cast<SetPoint *>(instrumentList()[i]))
                return setPoint;
        return nullptr;
    }
    BgrColor valueColor() const
    {
        // The text colour of the box is what the read-back warning changes, so the tests compare
        // it with the normal and the warning colour.
        return fromQColor(m_setPoint->m_edit->palette().color(QPalette::Text));
    }
};

TEST_F(SetPointTest, NumberBoxSendsTypedValuesFittedToTheRange)
{
    connectWithRange();
    struct Step
    {
        const char *typed; // nullptr: a step button
        int key;           // Enter, or 0 for leaving the box; the step's direction for a button
        const char *frame; // nullptr: nothing is sent
        const char *shown;
    };
    // The rows build on each other, since each starts from the value the last one left. "49,9" is
    // 99.8 steps of 0.5, goes to step 100 and is sent as 50.0; the step up after it would be 50.5,
    // is clamped to 50 again and sends nothing.
    const Step steps[] = {
        {"12,3", Qt::Key_Return, "#5F12.5;", "12,5"}, // rounded to the step
        {"12,5", Qt::Key_Return, "#5F12.5;", "12,5"}, // Enter sends the same value again
        {"12.5", 0, nullptr, "12,5"},                 // leaving the box does not
        {"99", 0, "#5F50.0;", "50,0"},                // clamped, sent on leaving the box
        {"-3", Qt::Key_Enter, "#5F0.0;", "0,0"},
        {nullptr, -1, nullptr, "0,0"}, // a step below the minimum is the same value
        {nullptr, +1, "#5F0.5;", "0,5"},
        {nullptr, +1, "#5F1.0;", "1,0"},
        {nullptr, -1, "#5F0.5;", "0,5"},
        {"49,9", Qt::Key_Return, "#5F50.0;", "50,0"},
        {nullptr, +1, nullptr, "50,0"},
    };
    // Grows with the rows and is compared with the whole record, so an extra frame in any row
    // fails the test as well as a lacking one.
    Frames expected;
    for (const Step &s : steps) {
        if (s.typed) {
            type(QString::fromUtf8(s.typed));
            if (s.key)
                QTest::keyClick(m_setPoint->m_edit, Qt::Key(s.key));
            else
                leaveBox();
        } else {
            QTest::mouseClick(s.key > 0 ? m_setPoint->m_upButton : m_setPoint->m_downButton,
                              Qt::LeftButton);
        }
        if (s.frame)
            expected.push_back(s.frame);
        EXPECT_EQ(m_ports.m_sent, expected) << (s.typed ? s.typed : "step") << " " << s.key;
        EXPECT_EQ(m_setPoint->m_edit->text(), QString::fromUtf8(s.shown));
    }
    // Leaving the box untouched sends nothing.
    leaveBox();
    EXPECT_EQ(m_ports.m_sent, expected);
}

TEST_F(SetPointTest, ValuesAreShownWithTheLocaleSeparatorButSentWithAPoint)
{
    m_setPoint->setUnit("°C");
    m_setPoint->setDecimals(2);
    // Without a step only the two decimals limit the value, so 7.25 and 7.75 stay as they are.
    m_setPoint->setStep(0);
    m_setPoint->setLook(SetPoint::LookSlider);
    for (const auto &[locale, shown] :
         {std::pair{QLocale(QLocale::German, QLocale::Germany), "7,25 °C"},
          std::pair{QLocale(QLocale::English, QLocale::UnitedStates), "7.25 °C"}}) {
        // The second pass sets the same value under another locale and still expects new text, so
        // setting an unchanged value must not skip the update of the label.
        QLocale::setDefault(locale);
        m_setPoint->setValue(7.25);
        EXPECT_EQ(m_setPoint->m_valueLabel->text(), QString::fromUtf8(shown));
    }
    m_setPoint->setSource("#5");
    compileInstruments(m_core);
    m_core.connectPorts();
    m_setPoint->setLook(SetPoint::LookNumberBox);
    // The loop leaves US English as the default, so the comma here is the separator foreign to the
    // locale, and it must still be read.
    type("7,5");
    QTest::keyClick(m_setPoint->m_edit, Qt::Key_Return);
    type("7.75");
    QTest::keyClick(m_setPoint->m_edit, Qt::Key_Return);
    EXPECT_EQ(m_ports.m_sent, (Frames{"#5F7.50;", "#5F7.75;"}));
}

TEST_F(SetPointTest, TextThatIsNoNumberIsRefusedAndMarked)
{
    connectWithRange();
    const BgrColor normalBase = fromQColor(m_setPoint->m_edit->palette().color(QPalette::Base));
    for (const char *text : {"abc", "1,2.3", "", "12 5", "nan"}) {
        type(QString::fromUtf8(text));
        QTest::keyClick(m_setPoint->m_edit, Qt::Key_Return);
        EXPECT_TRUE(m_setPoint->inputRefused()) << text;
        EXPECT_EQ(m_setPoint->m_edit->text(), QString::fromUtf8(text)); // left to correct
        EXPECT_NE(fromQColor(m_setPoint->m_edit->palette().color(QPalette::Base)), normalBase);
        // Leaving the box is a second chance for the refused text to be sent, so the record is
        // checked after it and not just after Enter.
        leaveBox();
        EXPECT_TRUE(m_ports.m_sent.empty()) << text;
        EXPECT_TRUE(blinks().empty()) << text;
    }
    // Correcting it takes the mark away, and the value goes out.
    type("3");
    // The mark goes while typing, before Enter has sent anything.
    EXPECT_FALSE(m_setPoint->inputRefused());
    QTest::keyClick(m_setPoint->m_edit, Qt::Key_Return);
    EXPECT_EQ(m_ports.m_sent, (Frames{"#5F3.0;"}));
    EXPECT_EQ(fromQColor(m_setPoint->m_edit->palette().color(QPalette::Base)), normalBase);
}

TEST_F(SetPointTest, SliderSendsOnlyWhenReleased)
{
    connectWithRange();
    m_setPoint->setLook(SetPoint::LookSlider);
    m_setPoint->resize(300, 70);
    QSlider *slider = m_setPoint->m_slider;
    ASSERT_TRUE(slider->isVisible());
    // 50 / 0.5 = 100 steps.
    ASSERT_EQ(slider->maximum(), 100);

    // A drag of the handle: values shown while moving, one frame when let go.
    const int y = slider->height() / 2;
    // The handle stands at the left end, and x = 4 has to hit it. A press beside it would be a
    // page step instead of a drag, which the check of isSliderDown rules out.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(4, y));
    ASSERT_TRUE(slider->isSliderDown());
    for (int x = 20; x <= slider->width() / 2; x += 20) {
        QTest::mouseMove(slider, QPoint(x, y));
        EXPECT_TRUE(m_ports.m_sent.empty()) << "sent while dragging at " << x;
    }
    EXPECT_GT(m_setPoint->getValue(), 0.0);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, y));
    ASSERT_EQ(m_ports.m_sent.size(), 1u);
    const double dragged = m_setPoint->getValue();
    // Where the drag ends depends on the handle size of the widget style, so the expected frame is
    // built from the value reached and not from a fixed number.
    EXPECT_EQ(m_ports.m_sent[0], "#5F" + setPointFrameNumber(dragged, 1) + ";");
    EXPECT_EQ(m_setPoint->m_valueLabel->text(),
              QString::fromStdString(setPointFrameNumber(dragged, 1)).replace('.', ','));

    // A click beside the handle is a page step, sent at once; the wheel changes nothing.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 3, y));
    ASSERT_EQ(m_ports.m_sent.size(), 2u);
    // A page step is ten positions, 10 * 0.5 = 5.0.
    EXPECT_DOUBLE_EQ(m_setPoint->getValue(), dragged + 5.0);
    QWheelEvent wheel(QPointF(10, y), slider->mapToGlobal(QPointF(10, y)), {}, {0, 120},
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    EXPECT_DOUBLE_EQ(m_setPoint->getValue(), dragged + 5.0);

    // Keys move it and send when they come up; the same position again sends nothing.
    QTest::keyClick(slider, Qt::Key_Right);
    ASSERT_EQ(m_ports.m_sent.size(), 3u);
    // One position to the right of the page step: 5.0 + 0.5 = 5.5 above the dragged value.
    EXPECT_EQ(m_ports.m_sent[2], "#5F" + setPointFrameNumber(dragged + 5.5, 1) + ";");
    // Shift moves nothing, so its release must not send. The count of 4 below is the three frames
    // so far plus the page step back, with none for Shift.
    QTest::keyClick(slider, Qt::Key_Shift);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(4, y));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(4, y));
    EXPECT_EQ(m_ports.m_sent.size(), 4u); // a page step back: a new value
}

TEST_F(SetPointTest, DialSendsOnlyWhenReleased)
{
    connectWithRange();
    m_setPoint->setLook(SetPoint::LookDial);
    m_setPoint->resize(160, 180);
    QDial *dial = m_setPoint->m_dial;
    ASSERT_TRUE(dial->isVisible());
    const QPoint centre = dial->rect().center();
    const int r = dial->width() / 3;
    // From the left, over the top, to the right: the value rises.
    QTest::mousePress(dial, Qt::LeftButton, {}, centre + QPoint(-r, r / 2));
    // Read after the press, because pressing on a dial can already turn it to the mouse.
    const double start = m_setPoint->getValue();
    for (const QPoint &p : {QPoint(-r, 0), QPoint(-r / 2, -r), QPoint(0, -r), QPoint(r / 2, -r)}) {
        QTest::mouseMove(dial, centre + p);
        EXPECT_TRUE(m_ports.m_sent.empty());
    }
    // Let go where the last move ended, so the release adds no further turn and the one frame
    // carries the value shown.
    QTest::mouseRelease(dial, Qt::LeftButton, {}, centre + QPoint(r / 2, -r));
    EXPECT_GT(m_setPoint->getValue(), start);
    EXPECT_EQ(m_ports.m_sent,
              (Frames{"#5F" + setPointFrameNumber(m_setPoint->getValue(), 1) + ";"}));
}

TEST_F(SetPointTest, NothingIsSentWithoutConnectionOrValidOutput)
{
    const struct
    {
        const char *source;
        bool connected;
        BgrColor blink;
    } cases[] = {
        {"#5", false, Yellow},
        {"", true, Red},
        {"#5+1", true, Red},
        {"5", true, Red},
    };
    // Each row makes two attempts, Enter and a step up, and so expects two bars: yellow without a
    // connection, red for an output that is not a single channel.
    for (const auto &c : cases) {
        m_setPoint->setSource(c.source);
        compileInstruments(m_core);
        if (c.connected)
            m_core.connectPorts();
        else
            m_core.disconnectPorts();
        type("7");
        QTest::keyClick(m_setPoint->m_edit, Qt::Key_Return);
        QTest::mouseClick(m_setPoint->m_upButton, Qt::LeftButton);
        EXPECT_TRUE(m_ports.m_sent.empty()) << c.source;
        EXPECT_EQ(blinks(), (std::vector<BgrColor>{c.blink, c.blink})) << c.source;
        // Ends both bars so that the next row counts its own.
        for (int tick = 0; tick < 6; ++tick)
            SendBlink::tickAll();
    }
    // A value sent while connected goes out once; after connecting again once more.
    m_setPoint->setSource("#5");
    compileInstruments(m_core);
    m_core.connectPorts();
    // The rows above left the value at 8, 7 typed and one step up, although nothing was sent. This
    // step makes it 9 and sends the first frame; typing 9 and leaving the box then adds none,
    // since the value is the same. After the new connection the same 9 counts as unsent and gives
    // the second frame.
    QTest::mouseClick(m_setPoint->m_upButton, Qt::LeftButton);
    EXPECT_EQ(blinks(), (std::vector<BgrColor>{Green}));
    type("9");
    leaveBox();
    m_core.disconnectPorts();
    m_core.connectPorts();
    type("9");
    leaveBox();
    EXPECT_EQ(m_ports.m_sent, (Frames{"#5F9;", "#5F9;"}));
}

TEST_F(SetPointTest, ReadBackWarnsWhenTheDeviceKeepsAnotherValue)
{
    // The read-back source is set first because connectWithRange compiles the instruments.
    m_setPoint->setReadBackSource("#7");
    m_setPoint->setTolerance(0.5);
    m_setPoint->setWarnDelay(150);
    m_setPoint->setUnit("V");
    const BgrColor normal = valueColor();
    connectWithRange();
    EXPECT_TRUE(m_setPoint->m_readBackLabel->isVisible());
    EXPECT_EQ(m_setPoint->m_readBackLabel->text(), QStringLiteral("Ist –"));
    type("20");
    QTest::keyClick(m_setPoint->m_edit, Qt::Key_Return);

    // Stands for a report from the device: the frame is decoded and one refresh tick passes it on
    // to the display.
    const auto report = [&](const char *frame) {
        ASSERT_TRUE(decodeFrame(m_core, frame));
        m_core.refreshTick();
    };
    report("#7F20.4;"); // within the tolerance
    EXPECT_EQ(m_setPoint->m_readBackLabel->text(), QStringLiteral("Ist 20,4 V"));
    EXPECT_EQ(fromQColor(m_setPoint->m_readBackLabel->palette().color(QPalette::WindowText)),
              m_setPoint->getReadBackColor());
    // Longer than the delay of 150 ms, so a warning wrongly started by 20.4, which is 0.4 off and
    // within 0.5, would have shown by now.
    QTest::qWait(200);
    EXPECT_FALSE(m_setPoint->warningShown());

    report("#7F15;");
    EXPECT_FALSE(m_setPoint->warningShown()); // not before the delay
    QTRY_VERIFY_WITH_TIMEOUT(m_setPoint->warningShown(), 20000);
    EXPECT_EQ(valueColor(), m_setPoint->getWarnColor());

    report("#7F19.8;"); // taken after all
    EXPECT_FALSE(m_setPoint->warningShown());
    EXPECT_EQ(valueColor(), normal);

    // A new value gives the device the whole delay again; a value it follows ends the wait.
    report("#7F5;");
    QTRY_VERIFY_WITH_TIMEOUT(m_setPoint->warningShown(), 20000);
    // The device already reports 5, so setting 5 makes both agree and the warning goes without a
    // new report.
    type("5");
    QTest::keyClick(m_setPoint->m_edit, Qt::Key_Return);
    EXPECT_FALSE(m_setPoint->warningShown());
    type("30");
    QTest::keyClick(m_setPoint->m_edit, Qt::Key_Return);
    report("#7F30;");
    // Twice the delay. The report of 30 came before it ran out, so the wait begun by the new value
    // must have been dropped.
    QTest::qWait(300);
    EXPECT_FALSE(m_setPoint->warningShown());

    // "Werte löschen" forgets what the device reported.
    resetAllValues();
    EXPECT_EQ(m_setPoint->m_readBackLabel->text(), QStringLiteral("Ist –"));
}

TEST_F(SetPointTest, CompileStateCoversBothFormulas)
{
    // The frame is grey when both formulas are empty, greenish (0xAFD2AE, green byte highest) when
    // those given compile, and reddish (0xADADD3, red byte highest) as soon as one fails. The
    // output must be a single channel, while the read-back may calculate, as in "#7*2".
    const struct
    {
        const char *output;
        const char *readBack;
        BgrColor frame;
    } cases[] = {
        {"", "", 0xC0C0C0},        {"#5", "", 0xAFD2AE},     {"#5", "#7*2", 0xAFD2AE},
        {"#5", "#1000", 0xADADD3}, {"#5+1", "#7", 0xADADD3}, {"", "#7", 0xAFD2AE},
    };
    for (const auto &c : cases) {
        m_setPoint->setSource(c.output);
        m_setPoint->setReadBackSource(c.readBack);
        compileInstruments(m_core);
        m_setPoint->showCompileState();
        EXPECT_EQ(m_setPoint->m_frame->penColor(), c.frame) << c.output << " " << c.readBack;
    }
    // The output is a sender of its channel, the read-back a reader of its own.
    m_setPoint->setSource("#5");
    m_setPoint->setReadBackSource("#7");
    compileInstruments(m_core);
    EXPECT_TRUE(m_core.m_channel[5].senderList.contains(m_setPoint));
    EXPECT_TRUE(m_core.m_channel[7].triggerList.contains(m_setPoint->m_readBackInput));
}

TEST_F(SetPointTest, EachLookShowsItsControlsWithValueAndUnit)
{
    m_setPoint->setUnit("%");
    m_setPoint->setValue(42);
    const struct
    {
        int32_t look;
        std::vector<QWidget *> shown;
        std::vector<QWidget *> hidden;
    } cases[] = {
        {SetPoint::LookNumberBox,
         {m_setPoint->m_edit, m_setPoint->m_unitLabel, m_setPoint->m_upButton,
          m_setPoint->m_downButton},
         {m_setPoint->m_slider, m_setPoint->m_dial, m_setPoint->m_valueLabel}},
        {SetPoint::LookSlider,
         {m_setPoint->m_slider, m_setPoint->m_valueLabel},
         {m_setPoint->m_edit, m_setPoint->m_dial, m_setPoint->m_upButton}},
        {SetPoint::LookDial,
         {m_setPoint->m_dial, m_setPoint->m_valueLabel},
         {m_setPoint->m_edit, m_setPoint->m_slider, m_setPoint->m_upButton}},
    };
    for (const auto &c : cases) {
        m_setPoint->setLook(c.look);
        for (QWidget *w : c.shown) {
            EXPECT_TRUE(w->isVisible()) << c.look << " " << w->objectName().toStdString();
            // A control must also lie wholly inside the set-point; being visible alone would not
            // show that it is cut off.
            EXPECT_TRUE(m_setPoint->rect().contains(w->geometry()))
                << c.look << " " << w->objectName().toStdString();
            EXPECT_GT(w->width(), 0) << w->objectName().toStdString();
        }
        for (QWidget *w : c.hidden)
            EXPECT_FALSE(w->isVisible()) << c.look << " " << w->objectName().toStdString();
    }
    EXPECT_EQ(m_setPoint->m_valueLabel->text(), QStringLiteral("42 %"));
    EXPECT_EQ(m_setPoint->m_edit->text(), QStringLiteral("42"));
    EXPECT_EQ(m_setPoint->m_unitLabel->text(), QStringLiteral("%"));
    // The dial is the look chosen last, but the hidden box and slider must hold the value too, so
    // that changing the look never shows an old one.
    EXPECT_EQ(m_setPoint->m_dial->value(), 42);
    EXPECT_EQ(m_setPoint->m_slider->value(), 42);
}

TEST_F(SetPointTest, SectionHasTheKeysInOrderAndRoundTrips)
{
    const std::string defaults = saveText();
    EXPECT_EQ(defaults, lines({"QXSETPOINT",
                               "denom \"\"",
                               "source \"\"",
                               "showName false",
                               "showSource false",
                               "position x=0 y=0",
                               "size x=200 y=70",
                               "look 0",
                               lineOf(defaults, "minimum"),
                               lineOf(defaults, "maximum"),
                               lineOf(defaults, "step"),
                               "decimals 0",
                               "unit \"\"",
                               lineOf(defaults, "value"),
                               "readBack \"\"",
                               lineOf(defaults, "tolerance"),
                               "warnDelay 2000",
                               lineOf(defaults, "font"),
                               "bckGndColor $00FFFFFF",
                               "readBackColor $009C5A00",
                               "warnColor $000080FF",
                               "frameColor $00C0C0C0",
                               "framewidth 6",
                               "repeatMs 0"}));
    // These lines were compared with themselves above, which proves their order but not that they
    // exist; a key that is absent gives an empty line.
    for (const char *key : {"minimum", "maximum", "step", "value", "tolerance", "font"})
        EXPECT_NE(lineOf(defaults, key), "") << key;

    m_setPoint->setName("Drehzahl");
    m_setPoint->setSource("#12");
    m_setPoint->setShowName(true);
    m_setPoint->setLook(SetPoint::LookDial);
    m_setPoint->setMinimum(-20);
    m_setPoint->setMaximum(1500);
    m_setPoint->setStep(2.5);
    m_setPoint->setDecimals(1);
    m_setPoint->setUnit("U/min");
    // The range and step have to be set before the value, which is fitted to them: (1234.5 + 20) /
    // 2.5 = 501.8 goes to step 502, and -20 + 502 * 2.5 = 1235.
    m_setPoint->setValue(1234.5);
    m_setPoint->setReadBackSource("#13*60");
    m_setPoint->setTolerance(10);
    m_setPoint->setWarnDelay(500);
    m_setPoint->setReadBackColor(0x00AA00);
    m_setPoint->setWarnColor(0x0000FF);
    m_setPoint->setBackgroundColor(0xEEEEEE);
    m_setPoint->setRepeatPeriod(250);
    m_setPoint->move(30, 40);
    const std::string saved = saveText();
    EXPECT_DOUBLE_EQ(m_setPoint->getValue(), 1235); // on the grid from -20

    m_setPoint->duplicate();
    auto *copy = newest();
    ASSERT_NE(copy, m_setPoint);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->getReadBackSource(), "#13*60");
    // The copy needs a read-back input of its own, because the original is deleted below while the
    // copy lives on.
    EXPECT_NE(copy->m_readBackInput, m_setPoint->m_readBackInput);
    // A copy starts at (0, 0), so it is moved to the original's place before the two saved texts
    // are compared.
    copy->move(30, 40);
    delete m_setPoint;
    EXPECT_EQ(saveText(), saved);

    delete copy;
    loadText(saved);
    // The old pointer has dangled since the original was deleted; from here it refers to the
    // loaded set-point.
    m_setPoint = newest();
    ASSERT_NE(m_setPoint, nullptr);
    EXPECT_EQ(saveText(), saved);
    EXPECT_EQ(m_setPoint->m_valueLabel->text(), QStringLiteral("1235,0 U/min"));
    EXPECT_EQ(m_setPoint->getRepeatPeriod(), 250);
}

TEST_F(SetPointTest, RepeatsTheValueSentLastUntilTheNext)
{
    connectWithRange();
    m_setPoint->setRepeatPeriod(20);
    const auto count = [&](const std::string &frame) {
        return std::count(m_ports.m_sent.begin(), m_ports.m_sent.end(), frame);
    };
    type("3");
    QTest::keyClick(m_setPoint->m_edit, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(count("#5F3.0;") >= 3, 10000);
    // A step is a new value: it is repeated from then on, the old one no more.
    QTest::mouseClick(m_setPoint->m_upButton, Qt::LeftButton);
    // Counted after the step, so copies of the old frame sent before it are included and any later
    // one would raise the count.
    const auto before = count("#5F3.0;");
    QTRY_VERIFY_WITH_TIMEOUT(count("#5F3.5;") >= 3, 10000);
    EXPECT_EQ(count("#5F3.0;"), before);
    // A refused text ends nothing; "Trennen" ends the repeats.
    type("x");
    QTest::keyClick(m_setPoint->m_edit, Qt::Key_Return);
    // The refused text sends nothing, so the hold on 3.5 goes on.
    EXPECT_TRUE(m_setPoint->m_repeater->isHeld());
    m_core.disconnectPorts();
    EXPECT_FALSE(m_setPoint->m_repeater->isHeld());
}

TEST_F(SetPointTest, SectionWithFewKeysLoadsWithDefaults)
{
    // The fixture's own set-point goes first, so the one found after loading comes from the text.
    delete m_setPoint;
    // The value stands before the position here, unlike in a saved section, and still both are
    // read.
    loadText(lines({"QXSETPOINT", "source \"#5\"", "value 250", "position x=5 y=6"}));
    m_setPoint = newest();
    ASSERT_NE(m_setPoint, nullptr);
    EXPECT_EQ(m_setPoint->getSource(), "#5");
    EXPECT_EQ(m_setPoint->getLook(), SetPoint::LookNumberBox);
    EXPECT_DOUBLE_EQ(m_setPoint->getValue(), 100); // clamped to the default range
    EXPECT_EQ(m_setPoint->pos(), QPoint(5, 6));
    EXPECT_EQ(m_setPoint->getReadBackSource(), "");
    EXPECT_FALSE(m_setPoint->m_readBackLabel->isVisible());
    EXPECT_EQ(m_setPoint->getRepeatPeriod(), 0);
}

} // namespace
