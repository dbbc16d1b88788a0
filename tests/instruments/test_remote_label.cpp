/*
 * Follows a text from a device frame to the label on screen. A formula naming one channel is
 * compiled, decodeFrame takes in a frame, and the text appears only when the core's refresh tick
 * runs; a reset brings the placeholder back at once. Other tests check which formulas are refused,
 * how long text is aligned and wrapped, and what the saved section contains. The received text is
 * left out of copies and files, while the placeholder is kept in both.
 */
#include <QLabel>
#include <gtest/gtest.h>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "instruments/remote_label.h"
#include "kind_test_util.h"
#include "test_instruments.h"

namespace {

using RemoteLabelTest = KindTestOf<registerRemoteLabelSection>;

TEST_F(RemoteLabelTest, NewLabelSaysEmpty)
{
    RemoteLabel label(&m_canvas);
    EXPECT_EQ(label.m_kind, 5);
    EXPECT_EQ(label.m_inputKind, InputTextChannel);
    EXPECT_TRUE(label.m_refreshed);
    EXPECT_FALSE(label.pending());
    EXPECT_EQ(label.size(), QSize(200, 50));
    EXPECT_EQ(label.m_textLabel->text(), "leer");
    EXPECT_EQ(label.m_textLabel->font().pointSize(), 12);
    EXPECT_TRUE(label.m_textLabel->wordWrap());
    EXPECT_EQ(label.m_textLabel->alignment(), Qt::AlignCenter);
    EXPECT_EQ(label.m_textLabel->geometry(), QRect(6, 6, 188, 38));
    // The text area is inset by the full frame width on each side: 200 - 12 by 50 - 12 at the
    // default of 6, and 198 by 48 at a width of 1.
    label.setFrameWidth(1);
    EXPECT_EQ(label.m_textLabel->geometry(), QRect(1, 1, 198, 48));
}

TEST_F(RemoteLabelTest, TextFromTheDeviceShowsAtTheNextRefresh)
{
    ProtocolCore core;
    auto *label = createRemoteLabel();
    label->setSource("#5");
    compileInstruments(core);
    ASSERT_TRUE(label->m_compiled);

    decodeFrame(core, "#5SEins;");
    // Still the placeholder: decoding alone does not touch the display, the refresh tick does.
    EXPECT_EQ(label->m_textLabel->text(), "leer");
    core.refreshTick();
    EXPECT_EQ(label->m_textLabel->text(), "Eins");

    decodeFrame(core, "#5F12;"); // numbers never reach it
    core.refreshTick();
    EXPECT_EQ(label->m_textLabel->text(), "Eins");

    // Two texts arrive before one tick, so the first is replaced without ever being shown. The
    // markup in the second must appear literally.
    decodeFrame(core, "#5SZwei;");
    decodeFrame(core, "#5S<b>Drei</b>;");
    core.refreshTick();
    EXPECT_EQ(label->m_textLabel->text(), "<b>Drei</b>"); // the last one, as plain text
    EXPECT_EQ(label->m_textLabel->textFormat(), Qt::PlainText);

    resetAllValues();
    // No tick is needed here; the reset changes the display itself.
    EXPECT_EQ(label->m_textLabel->text(), "leer");
    EXPECT_EQ(label->textValue(), "leer");
}

TEST_F(RemoteLabelTest, MoreThanOneChannelNeverCompiles)
{
    ProtocolCore core;
    auto *label = createRemoteLabel();
    // A calculation, two channels and an empty formula are all refused. Frames for both channels
    // follow, to show that a refused label takes no text from either.
    for (const char *source : {"#5+1", "#5#6", ""}) {
        label->setSource(source);
        compileInstruments(core);
        EXPECT_FALSE(label->m_compiled) << source;
        decodeFrame(core, "#5SEins;");
        decodeFrame(core, "#6SEins;");
        core.refreshTick();
        EXPECT_EQ(label->m_textLabel->text(), "leer") << source;
    }
}

TEST_F(RemoteLabelTest, LongTextWrapsInsideTheLabel)
{
    auto *label = createRemoteLabel();
    // Goes around the protocol: newText hands over the text and showValue displays it, so neither
    // a formula nor a tick is needed.
    label->newText("Ein ziemlich langer Text, der nicht in eine Zeile passt");
    label->showValue();
    const QImage img = label->grab().toImage();
    // Too tall for the label: it starts at the top and is cut at the bottom.
    EXPECT_EQ(label->m_textLabel->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    // Text on more than one line: ink in the upper and the lower half of the label.
    const auto inkInRows = [&](int from, int to) {
        // Columns 8 to 191 and the row ranges used below lie inside the 6-pixel frame, so the
        // frame cannot count as ink. One dark pixel in the range is enough.
        for (int y = from; y < to; ++y)
            for (int x = 8; x < 192; ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkInRows(7, 24));
    EXPECT_TRUE(inkInRows(26, 43));
    EXPECT_LE(label->m_textLabel->width(), 188);

    label->setHeight(120); // room enough: centred again
    EXPECT_EQ(label->m_textLabel->alignment(), Qt::AlignCenter);
}

TEST_F(RemoteLabelTest, SectionHasTheKeysInOrderAndLeavesTheTextOut)
{
    auto *label = createRemoteLabel();
    const std::string defaults = saveText();
    EXPECT_EQ(defaults, lines({"QXREMOTELABEL", "denom \"\"", "source \"\"", "position x=0 y=0",
                               "size x=200 y=50", lineOf(defaults, "font"), "bckGndColor $00FFFFFF",
                               "frameColor $00C0C0C0", "framewidth 6", "emptyText \"leer\""}));
    // The spaces on both sides keep a size such as 120 from matching.
    EXPECT_NE(lineOf(defaults, "font").find(" size=12 "), std::string::npos);

    label->setName("Meldung");
    label->setSource("#7");
    label->setLeft(200);
    label->setTop(50);
    label->setHeight(40);
    FontDescription font = label->fontDescription();
    font.m_size = 9;
    font.m_bold = true;
    font.m_color = 0x0000AA;
    label->setFontDescription(font);
    label->setBackgroundColor(0xEEEEEE);
    label->setFrameColor(0x777777);
    label->setFrameWidth(2);
    // Gives the label a received text before saving and copying; the copy and the reloaded label
    // must nevertheless show "leer".
    label->newText("Eins");
    label->showValue();
    const std::string saved = saveText();

    label->duplicate();
    auto *copy = last<RemoteLabel>();
    ASSERT_NE(copy, label);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->m_textLabel->text(), "leer");
    EXPECT_EQ(copy->fontDescription(), font);
    // A copy starts at the origin, so it gets the original's position, and the original is
    // deleted, before the two saved texts can match.
    copy->move(200, 50);
    delete label;
    EXPECT_EQ(saveText(), saved);

    delete copy;
    loadText(saved);
    auto *loaded = last<RemoteLabel>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(saveText(), saved);
    EXPECT_EQ(loaded->m_textLabel->text(), "leer");
}

// A placeholder of its own stands where "leer" would: until a text comes, after a reset, in a
// copy and in the file; a file without the key keeps "leer".
TEST_F(RemoteLabelTest, PlaceholderStandsInUntilTheDeviceSendsAText)
{
    ProtocolCore core;
    auto *label = createRemoteLabel();
    label->setSource("#7");
    label->setEmptyText("Gerät starten: pultaro-sim --udp");
    EXPECT_EQ(label->m_textLabel->text(), QStringLiteral("Gerät starten: pultaro-sim --udp"));
    compileInstruments(core);
    // A tick without a received text must not blank the label or put "leer" in place of its own
    // placeholder.
    core.refreshTick();
    EXPECT_EQ(label->m_textLabel->text(), QStringLiteral("Gerät starten: pultaro-sim --udp"));

    decodeFrame(core, "#7SBereit;");
    core.refreshTick();
    EXPECT_EQ(label->m_textLabel->text(), "Bereit");
    label->setEmptyText("Anderer Hinweis"); // a text has come: it stays
    EXPECT_EQ(label->m_textLabel->text(), "Bereit");
    resetAllValues();
    EXPECT_EQ(label->m_textLabel->text(), "Anderer Hinweis");

    label->duplicate();
    auto *copy = last<RemoteLabel>();
    ASSERT_NE(copy, label);
    EXPECT_EQ(copy->m_textLabel->text(), "Anderer Hinweis");
    // Removed before saving, so that the file holds the section of the original alone.
    delete copy;

    const std::string saved = saveText();
    EXPECT_EQ(lineOf(saved, "emptyText"), "emptyText \"Anderer Hinweis\"");
    delete label;
    loadText(saved);
    auto *loaded = last<RemoteLabel>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_textLabel->text(), "Anderer Hinweis");
    delete loaded;

    // The section is written out by hand without the emptyText key, to reach the default that
    // applies when the key is absent.
    loadText("QXREMOTELABEL\r\nsource \"#7\"\r\n");
    auto *older = last<RemoteLabel>();
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->getEmptyText(), "leer");
    EXPECT_EQ(older->m_textLabel->text(), "leer");

    // Cut to 255 bytes, never inside a character.
    older->setEmptyText(std::string(254, 'x') + "ä");
    // With the two bytes of "ä" the text has 256 bytes. Cutting at 255 would leave half the
    // character, so it goes entirely and 254 bytes remain.
    EXPECT_EQ(older->getEmptyText(), std::string(254, 'x'));
}

} // namespace
