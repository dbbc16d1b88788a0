/*
 * Tests a label that shows the text a device sends on one channel. DecodeFrame hands a frame to
 * the terminal, but the label's text changes only at the next RefreshTick, so the device tests
 * need both calls, after CompileInstruments has compiled the source. The layout test skips the
 * terminal and uses NewText followed by ShowValue. The section test takes a label through
 * SaveText, Duplicate and LoadText and checks that its settings survive while the shown text falls
 * back to "leer".
 */
#include <QLabel>
#include <gtest/gtest.h>

#include "core/uCompile.h"
#include "core/uTerminal.h"
#include "instruments/uQXRemoteLabel.h"
#include "kinds_test_util.h"
#include "test_elements.h"

namespace {

using RemoteLabelTest = KindTestOf<RegisterRemoteLabelSection>;

TEST_F(RemoteLabelTest, NewLabelSaysLeer)
{
    TQXRemoteLabel label(&canvas);
    EXPECT_EQ(label.Kind, 5);
    EXPECT_EQ(label.InputKind, 2);
    EXPECT_TRUE(label.Refreshed);
    EXPECT_FALSE(label.Pending());
    EXPECT_EQ(label.size(), QSize(200, 50));
    EXPECT_EQ(label.TextLabel->text(), "leer");
    EXPECT_EQ(label.TextLabel->font().pointSize(), 12);
    EXPECT_TRUE(label.TextLabel->wordWrap());
    EXPECT_EQ(label.TextLabel->alignment(), Qt::AlignCenter);
    // The text area is the label less the frame width on each side: 200 - 2 * 6 = 188 wide and 50
    // - 2 * 6 = 38 high.
    EXPECT_EQ(label.TextLabel->geometry(), QRect(6, 6, 188, 38));
    label.SetFrameWidth(1);
    EXPECT_EQ(label.TextLabel->geometry(), QRect(1, 1, 198, 48));
}

TEST_F(RemoteLabelTest, TextFromTheDeviceShowsAtTheNextRefresh)
{
    TTerminal terminal;
    auto *label = CreateRemoteLabel();
    label->SetSource("#5");
    CompileInstruments(terminal);
    ASSERT_TRUE(label->Compiled);

    DecodeFrame(terminal, "#5SEins;");
    EXPECT_EQ(label->TextLabel->text(), "leer");
    terminal.RefreshTick();
    EXPECT_EQ(label->TextLabel->text(), "Eins");

    DecodeFrame(terminal, "#5F12;"); // numbers never reach it
    terminal.RefreshTick();
    EXPECT_EQ(label->TextLabel->text(), "Eins");

    // Two frames arrive before one tick, so the first text is replaced without ever being shown.
    DecodeFrame(terminal, "#5SZwei;");
    DecodeFrame(terminal, "#5S<b>Drei</b>;");
    terminal.RefreshTick();
    EXPECT_EQ(label->TextLabel->text(), "<b>Drei</b>"); // the last one, as plain text
    EXPECT_EQ(label->TextLabel->textFormat(), Qt::PlainText);

    // The reset shows at once; no RefreshTick is needed here.
    ResetAllValues();
    EXPECT_EQ(label->TextLabel->text(), "leer");
    EXPECT_EQ(label->TextValue(), "leer");
}

TEST_F(RemoteLabelTest, MoreThanOneChannelNeverCompiles)
{
    TTerminal terminal;
    auto *label = CreateRemoteLabel();
    // A formula, two channels and an empty source: none of them names exactly one channel, so
    // frames on channels 5 and 6 must leave the label alone.
    for (const char *source : {"#5+1", "#5#6", ""}) {
        label->SetSource(source);
        CompileInstruments(terminal);
        EXPECT_FALSE(label->Compiled) << source;
        DecodeFrame(terminal, "#5SEins;");
        DecodeFrame(terminal, "#6SEins;");
        terminal.RefreshTick();
        EXPECT_EQ(label->TextLabel->text(), "leer") << source;
    }
}

TEST_F(RemoteLabelTest, LongTextWrapsInsideTheLabel)
{
    auto *label = CreateRemoteLabel();
    label->NewText("Ein ziemlich langer Text, der nicht in eine Zeile passt");
    label->ShowValue();
    const QImage img = label->grab().toImage();
    // Too tall for the label: it starts at the top and is cut at the bottom.
    EXPECT_EQ(label->TextLabel->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    // Text on more than one line: ink in the upper and the lower half of the label.
    const auto inkInRows = [&](int from, int to) {
        // Columns 8 to 191 stay clear of the 6 pixel frame on both sides, so only dark pixels of
        // the text count as ink.
        for (int y = from; y < to; ++y)
            for (int x = 8; x < 192; ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkInRows(7, 24));
    EXPECT_TRUE(inkInRows(26, 43));
    EXPECT_LE(label->TextLabel->width(), 188);

    label->SetHeight(120); // room enough: centred again
    EXPECT_EQ(label->TextLabel->alignment(), Qt::AlignCenter);
}

TEST_F(RemoteLabelTest, SectionHasTheKeysInOrderAndLeavesTheTextOut)
{
    auto *label = CreateRemoteLabel();
    const std::string defaults = SaveText();
    // The font line is taken from the saved text itself, so this checks its place among the keys;
    // its size is checked separately below.
    EXPECT_EQ(defaults, Lines({"QXREMOTELABEL", "denom \"\"", "source \"\"", "position x=0 y=0",
                               "size x=200 y=50", LineOf(defaults, "font"), "bckGndColor $00FFFFFF",
                               "frameColor $00C0C0C0", "framewidth 6"}));
    EXPECT_NE(LineOf(defaults, "font").find(" size=12 "), std::string::npos);

    label->SetDenom("Meldung");
    label->SetSource("#7");
    label->SetLeft(200);
    label->SetTop(50);
    label->SetHeight(40);
    TFontDesc font = label->GetFont();
    font.Size = 9;
    font.Bold = true;
    font.Color = 0x0000AA;
    label->SetFont(font);
    label->SetBackgroundColor(0xEEEEEE);
    label->SetFrameColor(0x777777);
    label->SetFrameWidth(2);
    label->NewText("Eins");
    label->ShowValue();
    const std::string saved = SaveText();

    label->Duplicate();
    auto *copy = Last<TQXRemoteLabel>();
    ASSERT_NE(copy, label);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->TextLabel->text(), "leer");
    EXPECT_EQ(copy->GetFont(), font);
    // A copy starts at (0, 0). Moving it to the original's place and deleting the original leaves
    // one section that must equal the saved text.
    copy->move(200, 50);
    delete label;
    EXPECT_EQ(SaveText(), saved);

    delete copy;
    LoadText(saved);
    auto *loaded = Last<TQXRemoteLabel>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(SaveText(), saved);
    EXPECT_EQ(loaded->TextLabel->text(), "leer");
}

} // namespace
