/*
 * Checks a panel element that sends the text of an edit box to a channel, wired to a protocol core
 * whose ports record what goes out. A test gives the sender a source and compiles it, opens the
 * connection, then types, clicks or calls sendText. The outcome is read in two places: the
 * recorded strings and the colour of the blink bar, green for sent, yellow for no connection, red
 * for an unusable source. Further tests pin the layout with and without a title line and compare
 * the saved project text across copying and loading.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "instruments/rectangle_shape.h"
#include "instruments/send_blink.h"
#include "instruments/text_sender.h"
#include "kind_test_util.h"
#include "test_instruments.h"

namespace {

// Colours hold blue in the high byte and red in the low one, so 0x00FFFF is green plus red.
constexpr BgrColor Green = 0x008000;
constexpr BgrColor Yellow = 0x00FFFF;
constexpr BgrColor Red = 0x0000FF;

class TextSenderTest : public KindTestOf<registerTextSenderSection>
{
protected:
    ProtocolCore m_core;
    TestPorts m_ports;
    TextSender *m_sender = nullptr;

    // The core gets its ports and becomes the application's core before the sender is created, so
    // it is in place from the sender's first moment.
    void SetUp() override
    {
        KindTestOf::SetUp();
        m_core.setPorts(&m_ports);
        setAppProtocolCore(&m_core);
        m_sender = createTextSender();
    }
    // The application pointer is cleared here because m_core dies with the fixture and the pointer
    // would be left dangling.
    void TearDown() override
    {
        m_core.disconnectPorts();
        setAppProtocolCore(nullptr);
        KindTestOf::TearDown();
    }

    void compile(const char *source)
    {
        m_sender->setSource(source);
        compileInstruments(m_core);
    }

    // The colour of the newest blink bar on the sender.
    BgrColor lastBlink() const
    {
        // No 24-bit colour equals this start value, so a sender without a blink bar matches none
        // of the three colours above.
        BgrColor colour = 0xFFFFFFFF;
        // Blink bars are direct children beside the two permanent frames, which are skipped. The
        // loop has no break because children are listed in the order they were added, so the last
        // match is the newest.
        for (const RectangleShape *s :
             m_sender->findChildren<RectangleShape *>(Qt::FindDirectChildrenOnly))
            if (s != m_sender->m_frame && s != m_sender->m_editFrame)
                colour = s->brushColor();
        return colour;
    }
};

TEST_F(TextSenderTest, NewSenderHasAnEditBoxAndASquareSendButton)
{
    EXPECT_EQ(m_sender->m_kind, 6);
    EXPECT_EQ(m_sender->m_inputKind, InputOutputChannel);
    EXPECT_FALSE(m_sender->m_refreshed);
    EXPECT_EQ(m_sender->size(), QSize(200, 50));
    EXPECT_EQ(m_sender->getBackgroundColor(), 0xFFFFFFu);
    EXPECT_FALSE(m_sender->m_titleLabel->isVisible());
    // The 6 pixel frame leaves a band of 200 - 12 = 188 by 50 - 12 = 38. The button is a square of
    // the band's height plus 2, so 40, and the edit box gets 188 - 38 - 1 = 149.
    EXPECT_EQ(m_sender->m_editFrame->geometry(), QRect(6, 6, 188, 38));
    EXPECT_EQ(m_sender->m_edit->geometry(), QRect(7, 7, 149, 36));
    EXPECT_EQ(m_sender->m_sendButton->geometry(), QRect(155, 5, 40, 40));
    EXPECT_FALSE(m_sender->m_edit->hasFrame());
    // The picture scaled to the button less 4 pixels.
    EXPECT_EQ(m_sender->m_glyphSource.size(), QSize(100, 100));
    EXPECT_EQ(m_sender->m_glyph.size(), QSize(36, 36));
    EXPECT_EQ(m_sender->m_sendButton->iconSize(), QSize(36, 36));
}

TEST_F(TextSenderTest, ButtonAndEnterSendTheTextAsTyped)
{
    compile("#5");
    m_core.connectPorts();
    QTest::keyClicks(m_sender->m_edit, "Test12");
    QTest::mouseClick(m_sender->m_sendButton, Qt::LeftButton);
    EXPECT_EQ(lastBlink(), Green);
    QTest::keyClick(m_sender->m_edit, Qt::Key_Return);
    QTest::keyClick(m_sender->m_edit, Qt::Key_Enter);
    // Text is not escaped: a semicolon or quotes go out unchanged between the S and the closing
    // semicolon, and an empty text still sends a message.
    m_sender->setEditText("a;b \"c\" ä");
    m_sender->sendText();
    m_sender->setEditText("");
    m_sender->sendText();
    // Five sends: the click, the two Enter keys and two direct calls. The first three are equal
    // only because sending does not empty the box.
    EXPECT_EQ(m_ports.m_sent, (std::vector<std::string>{"#5STest12;", "#5STest12;", "#5STest12;",
                                                        "#5Sa;b \"c\" ä;", "#5S;"}));
    EXPECT_EQ(m_sender->m_edit->text(), ""); // the box keeps its text; here the last one set
}

TEST_F(TextSenderTest, EnterIsSwallowed)
{
    compile("#5");
    m_core.connectPorts();
    QSignalSpy returnPressed(m_sender->m_edit, &QLineEdit::returnPressed);
    // sendEvent delivers at once and takes no ownership, so the event can live on the stack. A
    // line edit that got this key would emit returnPressed; the single message shows that the key
    // still triggered a send.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(m_sender->m_edit, &enter);
    EXPECT_EQ(returnPressed.count(), 0); // the box never saw it
    EXPECT_EQ(m_ports.m_sent.size(), 1u);
}

TEST_F(TextSenderTest, NothingIsSentWithoutConnectionOrValidOutput)
{
    m_sender->setEditText("x");
    compile("#5");
    // The source is valid here and only the connection is missing, so this has to run before
    // connectPorts.
    m_sender->sendText();
    EXPECT_EQ(lastBlink(), Yellow);
    m_core.connectPorts();
    // With the connection open, red can only come from the source: none at all, a formula instead
    // of a bare channel, a number without #, and a channel number that is not accepted.
    for (const char *source : {"", "#5+1", "9", "#1000"}) {
        compile(source);
        m_sender->sendText();
        EXPECT_EQ(lastBlink(), Red) << source;
    }
    EXPECT_TRUE(m_ports.m_sent.empty());
}

TEST_F(TextSenderTest, TitleLineTakesItsLineHeightAboveTheBand)
{
    m_sender->setName("Licht");
    m_sender->setSource("#9");
    m_sender->setShowName(true);
    EXPECT_EQ(m_sender->m_titleLabel->text(), "Licht ");
    m_sender->setShowSource(true);
    EXPECT_EQ(m_sender->m_titleLabel->text(), "Licht => #9");
    EXPECT_TRUE(m_sender->m_titleLabel->isVisible());
    const int th = fontLineHeight(m_sender->m_titleLabel->font());
    EXPECT_EQ(m_sender->m_titleHeight, th);
    EXPECT_EQ(m_sender->m_titleLabel->geometry(), QRect(12, 9, 182, th));
    // With a line height of 16 the band starts at 27 and is 17 high; the edit box is then 170 by
    // 15 and the button 19 square at x 176, y 26.
    const int bandTop = 6 + th + 5;
    const int bandHeight = 50 - bandTop - 6;
    EXPECT_EQ(m_sender->m_editFrame->geometry(), QRect(6, bandTop, 188, bandHeight));
    EXPECT_EQ(m_sender->m_edit->geometry(),
              QRect(7, bandTop + 1, 188 - bandHeight - 1, bandHeight - 2));
    EXPECT_EQ(m_sender->m_sendButton->geometry(),
              QRect(6 + 188 - bandHeight - 1, bandTop - 1, bandHeight + 2, bandHeight + 2));

    m_sender->setShowName(false);
    EXPECT_EQ(m_sender->m_titleLabel->text(), "=> #9");
    m_sender->setSource(""); // a flag on with nothing to show still keeps the line
    EXPECT_EQ(m_sender->m_titleLabel->text(), "");
    EXPECT_EQ(m_sender->m_titleHeight, th);
    m_sender->setShowSource(false);
    EXPECT_FALSE(m_sender->m_titleLabel->isVisible());
    EXPECT_EQ(m_sender->m_editFrame->geometry(), QRect(6, 6, 188, 38));

    // Too small for a picture: no crash, no glyph.
    m_sender->setHeight(10);
    // A height of 10 less two frames gives a band of -2, a button of 0 and a picture of -4 pixels,
    // so there is nothing to scale to.
    EXPECT_TRUE(m_sender->m_glyph.isNull());
}

TEST_F(TextSenderTest, SectionHasTheKeysInOrderAndRoundTrips)
{
    const std::string defaults = saveText();
    // The font and edit colour lines are cut from the output itself, so this fixes their place in
    // the order but not their value.
    EXPECT_EQ(defaults, lines({"QXSTRINGSEND", "denom \"\"", "source \"\"", "showName false",
                               "showSource false", "position x=0 y=0", "size x=200 y=50",
                               lineOf(defaults, "font"), "bckGndColor $00FFFFFF",
                               lineOf(defaults, "editBackColor"), "frameColor $00C0C0C0",
                               "framewidth 6", "edittext \"\"", "repeatMs 0"}));
    // Needed because an empty line compared with itself would pass above.
    EXPECT_NE(lineOf(defaults, "editBackColor"), "");

    m_sender->setName("Licht");
    m_sender->setSource("#9");
    m_sender->setShowName(true);
    m_sender->setShowSource(true);
    m_sender->setLeft(270);
    m_sender->setTop(5);
    m_sender->setWidth(130);
    m_sender->setHeight(40);
    // The description is read, changed and set back as a whole, so the fields not touched here
    // keep their values.
    FontDescription font = m_sender->fontDescription();
    font.m_size = 11;
    font.m_strikeOut = true;
    font.m_color = 0x00AA00;
    m_sender->setFontDescription(font);
    m_sender->setBackgroundColor(0x0A0B0C);
    m_sender->setEditColor(0xDDEEFF);
    m_sender->setFrameColor(0x555555);
    m_sender->setFrameWidth(5);
    m_sender->setEditText("Hallo");
    m_sender->setRepeatPeriod(40);
    const std::string saved = saveText();
    EXPECT_EQ(lineOf(saved, "edittext"), "edittext \"Hallo\"");
    EXPECT_EQ(lineOf(saved, "repeatMs"), "repeatMs 40");

    m_sender->duplicate();
    auto *copy = last<TextSender>();
    ASSERT_NE(copy, m_sender);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->m_edit->text(), "Hallo");
    // A copy starts at 0,0 and has to be moved to the original's place. With the original deleted
    // the saved text holds one section again and can be compared as a whole.
    copy->move(270, 5);
    delete m_sender;
    EXPECT_EQ(saveText(), saved);

    // Leaves the loaded sender as the only one to be saved. m_sender has dangled since its delete
    // above and is valid again only after last().
    delete copy;
    loadText(saved);
    m_sender = last<TextSender>();
    ASSERT_NE(m_sender, nullptr);
    EXPECT_EQ(saveText(), saved);
    EXPECT_EQ(m_sender->m_edit->text(), "Hallo");
    EXPECT_EQ(m_sender->getEditColor(), 0xDDEEFFu);
}

} // namespace
