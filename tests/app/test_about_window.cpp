/*
 * Checks AboutWindow on its own and together with MainWindow. The first tests look at texts,
 * layout, resizing and repeated showing, with the version number taken from ProgramVersion, so a
 * new version needs no change here. The last one runs the real event loop and checks that closing
 * the main window ends it although the about window is still open. The windows live on the stack
 * of their test, so none is left over for the count in the next one.
 */
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/about_window.h"
#include "app/main_window.h"
#include "app/program_version.h"

namespace {

// Counts only visible windows of this type, so closing by hiding brings the count back to 0 while
// the object lives on.
int aboutWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<AboutWindow *>(w) && w->isVisible())
            ++n;
    return n;
}

TEST(AboutWindow, ShowsTheVersionTexts)
{
    const QString version = QString::fromLatin1(ProgramVersion);
    AboutWindow about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Über Pultaro"));
    EXPECT_EQ(about.size(), QSize(700, 437));
    EXPECT_FALSE(about.isVisible());

    auto *label = about.findChild<QLabel *>(QStringLiteral("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Pultaro V%1 (Vorversion)").arg(version));
    EXPECT_TRUE(label->font().bold());

    auto *memo = about.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->focusPolicy(), Qt::NoFocus);
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Version: V%1").arg(version));
    EXPECT_EQ(lines[1], QStringLiteral("Datum: 19.03.2016"));
    // Whoever passes the program on must be told its licence.
    EXPECT_TRUE(memo->toPlainText().contains(QStringLiteral("(GPL-3.0-or-later)")));

    auto *button = about.findChild<QPushButton *>(QStringLiteral("Button1"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Schließen"));
    EXPECT_EQ(button->geometry(), QRect(576, 392, 108, 34));
    EXPECT_EQ(memo->geometry(), QRect(16, 56, 671, 370));
}

TEST(AboutWindow, FollowsItsAnchorsWhenResized)
{
    AboutWindow about;
    about.resize(800, 500);
    QApplication::sendPostedEvents();
    about.show(); // the resize event arrives when the window is shown
    // 800 x 500 is 100 wider and 63 higher than the initial 700 x 437: the text grows to 771 x
    // 433, the button keeps its size and top and moves from 676 - 100 = 576 to 676.
    EXPECT_EQ(about.m_licenceText->geometry(), QRect(16, 56, 771, 433));
    EXPECT_EQ(about.m_closeButton->geometry(), QRect(676, 392, 108, 34));
    about.hide();
}

TEST(AboutWindow, ShownTwiceStaysOneWindowAndCloseOnlyHides)
{
    AboutWindow about;
    about.showAbout();
    about.showAbout();
    EXPECT_EQ(aboutWindows(), 1);
    about.m_closeButton->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(aboutWindows(), 0);
    about.showAbout();
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(aboutWindows(), 1);
    about.hide();
}

// The about window is a window of its own; it must not keep the program alive once the main
// window is closed.
TEST(AboutWindow, ClosingTheMainWindowEndsTheProgramWhileItIsOpen)
{
    MainWindow form;
    AboutWindow about;
    form.m_about = &about;
    form.show();
    about.showAbout();
    // Posted before exec(), so the close happens once the event loop runs.
    QTimer::singleShot(0, &form, &QWidget::close);
    QObject bound; // the time limit goes with the test
    // A program kept alive by the about window would leave exec() running; after five seconds this
    // ends it with 1, and the comparison with 0 fails instead of the test hanging.
    QTimer::singleShot(5000, &bound, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(about.isVisible());
}

} // namespace
