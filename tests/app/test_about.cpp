/*
 * Checks the about window TFormAbout: its texts and layout, how the layout follows a new size, and
 * how it is shown and closed. A test builds its own window on the stack, so the cases share no
 * window and can run in any order. The helper below counts visible about windows in the whole
 * application, which the last test uses to tell one reused window from two.
 */
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "app/uAbout.h"

namespace {

// Goes through the application's top-level widgets; a hidden about window still exists but is not
// counted.
int AboutWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TFormAbout *>(w) && w->isVisible())
            ++n;
    return n;
}

TEST(AboutWindow, ShowsTheVersionTexts)
{
    TFormAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Über Pultaro"));
    EXPECT_EQ(about.size(), QSize(700, 437));
    EXPECT_FALSE(about.isVisible());

    auto *label = about.findChild<QLabel *>(QStringLiteral("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Pultaro V0.37 (Vorversion)"));
    EXPECT_TRUE(label->font().bold());

    auto *memo = about.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->focusPolicy(), Qt::NoFocus);
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    // Stops the test before the indexed reads below when the memo has too few lines.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Version: V0.37"));
    EXPECT_EQ(lines[1], QStringLiteral("Datum: 19.03.2016"));

    auto *button = about.findChild<QPushButton *>(QStringLiteral("Button1"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Schließen"));
    EXPECT_EQ(button->geometry(), QRect(576, 392, 108, 34));
    EXPECT_EQ(memo->geometry(), QRect(16, 56, 671, 370));
}

TEST(AboutWindow, FollowsItsAnchorsWhenResized)
{
    TFormAbout about;
    about.resize(800, 500);
    QApplication::sendPostedEvents();
    about.show(); // the resize event arrives when the window is shown
    // The window grew by 100 x 63. The memo takes both, 671 + 100 = 771 and 370 + 63 = 433; the
    // button only moves right, 576 + 100 = 676.
    EXPECT_EQ(about.Memo1->geometry(), QRect(16, 56, 771, 433));
    EXPECT_EQ(about.Button1->geometry(), QRect(676, 392, 108, 34));
    about.hide();
}

TEST(AboutWindow, ShownTwiceStaysOneWindowAndCloseOnlyHides)
{
    TFormAbout about;
    about.ShowAbout();
    about.ShowAbout();
    EXPECT_EQ(AboutWindows(), 1);
    about.Button1->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(AboutWindows(), 0);
    about.ShowAbout();
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(AboutWindows(), 1);
    about.hide();
}

} // namespace
