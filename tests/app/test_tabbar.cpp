/*
 * Tests a bar of five tabs: where the tabs stand, how they become active, when the handler is
 * called, and what their pictures look like. Each test starts with a freshly built bar whose tab 0
 * is active and with an empty list of changes. Switching happens either by SetActive() or by a
 * mouse press sent to a tab, and the two differ for a tab that is active already. The drawing is
 * checked pixel by pixel.
 */
#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "app/uTabBar.h"

namespace {

// The main window's configuration: 5 tabs of 100 pixels on a bar 30 high.
class TabBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bar = std::make_unique<TTabBar>(nullptr, 5);
        bar->setGeometry(120, 0, 699, 30);
        // Build() uses these widths for the lefts and bounds, so they are set beforehand.
        for (std::size_t i = 0; i < 5; ++i)
            bar->TabWidths[i] = 100;
        bar->Build();
        // The handler stores the index it finds in the bar, so the lists in the tests prove that
        // ActiveIndex changes before the call. It is set last, to keep Build() out of the list.
        bar->OnChange = [this](TTabBar &b) { changes.push_back(b.ActiveIndex); };
    }

    // Sends the press to the tab itself, so the bar need not be visible. The result can be checked
    // right after the call.
    void Press(int index, Qt::MouseButton button = Qt::LeftButton)
    {
        QWidget *tab = bar->Elements[static_cast<std::size_t>(index)];
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), tab->mapToGlobal(QPointF(5, 5)),
                      button, button, Qt::NoModifier);
        QApplication::sendEvent(tab, &e);
    }

    QRect Bounds(int index) const
    {
        return bar->Elements[static_cast<std::size_t>(index)]->geometry();
    }

    std::unique_ptr<TTabBar> bar;
    std::vector<int> changes;
};

TEST_F(TabBarTest, TabsStandOnePixelApartAndTheActiveOneIsLarger)
{
    // The first tab starts at 2 and each next one 101 pixels further, for example 2 + 3 * 101 =
    // 305.
    EXPECT_EQ(bar->TabLefts, (std::vector<int>{2, 103, 204, 305, 406}));
    EXPECT_EQ(Bounds(0), QRect(0, 0, 104, 30)); // tab 0 is active after Build
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(Bounds(i), QRect(bar->TabLefts[static_cast<std::size_t>(i)], 4, 100, 26)) << i;

    bar->SetActive(1);
    // On losing its active state, the tab shrinks back to its own left edge and leaves the top 4
    // pixels free.
    EXPECT_EQ(Bounds(0), QRect(2, 4, 100, 26));
    EXPECT_EQ(Bounds(1), QRect(101, 0, 104, 30));
    EXPECT_TRUE(bar->Elements[1]->Active);
    EXPECT_FALSE(bar->Elements[0]->Active);
}

TEST_F(TabBarTest, SetActiveNotifiesAlsoForTheActiveTabAndIgnoresBadIndexes)
{
    bar->SetActive(3);
    bar->SetActive(3);
    // Neither index belongs to a tab; both the list of changes and the active index have to stay
    // as they were.
    bar->SetActive(-1);
    bar->SetActive(5);
    EXPECT_EQ(changes, (std::vector<int>{3, 3}));
    EXPECT_EQ(bar->ActiveIndex, 3);
}

TEST_F(TabBarTest, PressingATabActivatesItUnlessItIsActive)
{
    Press(0); // already active
    // SetActive() would have notified here too; a press is ignored on the active tab.
    EXPECT_TRUE(changes.empty());
    Press(4, Qt::RightButton); // any button
    EXPECT_EQ(changes, (std::vector<int>{4}));
    EXPECT_EQ(bar->ActiveIndex, 4);
    EXPECT_EQ(Bounds(4), QRect(404, 0, 104, 30));
    EXPECT_EQ(Bounds(0), QRect(2, 4, 100, 26));
}

TEST_F(TabBarTest, NoHandlerNoNotification)
{
    // Switching has to work without a handler, since calling an empty function object would throw.
    bar->OnChange = nullptr;
    bar->SetActive(2);
    EXPECT_EQ(bar->ActiveIndex, 2);
}

TEST_F(TabBarTest, ResizingRedrawsTheBackgroundAndKeepsTheTabs)
{
    bar->show(); // a hidden widget gets its resize event only when shown
    bar->resize(945, 30);
    ASSERT_EQ(bar->Background.size(), QSize(945, 30));
    EXPECT_EQ(QColor(bar->Background.pixel(0, 29)), QColor(0x8F, 0x8F, 0x8F));
    EXPECT_EQ(QColor(bar->Background.pixel(944, 29)), QColor(0x8F, 0x8F, 0x8F));
    // This place is right of the last tab, which ends at 506, and right of the old width of 699,
    // so it shows newly drawn background.
    EXPECT_EQ(QColor(bar->Background.pixel(900, 10)), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(Bounds(2), QRect(204, 4, 100, 26));
}

// Returns the red part as the grey value after checking that all three parts are equal. A coloured
// pixel fails the test but still gives a value.
int Grey(const QImage &img, int x, int y)
{
    const QRgb p = img.pixel(x, y);
    EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << x << "," << y;
    return qRed(p);
}

TEST_F(TabBarTest, InactivePictureHasTheGreyGradient)
{
    // No caption, so that every pixel is the gradient's.
    const QImage &img = bar->Elements[2]->NormalPicture;
    ASSERT_EQ(img.size(), QSize(100, 26));
    // Sample rows of the picture, counted from the top. Rows 2 to 9 get darker by 3 each, so row 5
    // has 245 - 9 = 236. Row 10 is a white line, and below it a second gradient runs from 220 down
    // to 205.
    const struct
    {
        int y;
        int grey;
    } rows[] = {
        {1, 255},
        {2, 245},
        {5, 236},
        {9, 224},
        {10, 255},
        {11, 220},
        // 220 + (-15 * 6) / 13, truncated towards zero: 220 - 6
        {17, 214},
        {24, 205},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(Grey(img, 1, r.y), r.grey) << "row " << r.y;
        EXPECT_EQ(Grey(img, 50, r.y), r.grey) << "row " << r.y;
        EXPECT_EQ(Grey(img, 98, r.y), r.grey) << "row " << r.y;
    }
    // Two upper and side points and two on the bottom row: the inactive picture has its border all
    // around.
    for (const QPoint p : {QPoint(0, 0), QPoint(99, 12), QPoint(50, 25), QPoint(0, 25)})
        EXPECT_EQ(Grey(img, p.x(), p.y()), 0x8F) << p.x() << "," << p.y();
}

TEST_F(TabBarTest, ActivePictureIsOpenAtTheBottom)
{
    const QImage &img = bar->Elements[2]->ActivePicture;
    ASSERT_EQ(img.size(), QSize(104, 30));
    for (const QPoint p :
         {QPoint(0, 0), QPoint(0, 29), QPoint(50, 0), QPoint(103, 0), QPoint(103, 29)})
        EXPECT_EQ(Grey(img, p.x(), p.y()), 0x8F) << p.x() << "," << p.y();
    // White down to row 29, so that the active tab has no line between itself and what lies under
    // it.
    for (const QPoint p : {QPoint(1, 29), QPoint(50, 29), QPoint(102, 29), QPoint(1, 1)})
        EXPECT_EQ(Grey(img, p.x(), p.y()), 255) << p.x() << "," << p.y();
}

TEST_F(TabBarTest, CaptionIsDrawnCentred)
{
    bar->Captions[1] = QStringLiteral("Bearbeiten");
    // The caption becomes part of the pictures only when they are drawn again.
    bar->Build();
    const QImage &img = bar->Elements[1]->NormalPicture;
    int left = img.width();
    int right = -1;
    // Leaves out the border, whose grey of 143 lies under the limit of 150. Inside it only the
    // caption is that dark, as the gradient ends at 205.
    for (int y = 1; y < img.height() - 1; ++y)
        for (int x = 1; x < img.width() - 1; ++x)
            if (qRed(img.pixel(x, y)) < 150) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // With no dark pixel found, right is still -1 and left the full width, so an empty picture
    // cannot pass as centred.
    ASSERT_GE(right, left) << "no caption drawn";
    // The middle of the dark pixels may be up to 4 pixels off, as letters do not fill their width
    // evenly.
    EXPECT_NEAR((left + right) / 2.0, img.width() / 2.0, 4.0);
}

} // namespace
