/*
 * Checks the tab bar's geometry, its switching and notifying, and the pictures it draws for its
 * tabs. The fixture builds a bar without a parent and records the active index at each
 * notification. Mouse presses are sent directly to the tab widgets. The picture tests read single
 * pixels, so they depend on the exact colours and sizes that build() produces.
 */
#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "app/tab_bar.h"

namespace {

// The main window's configuration: 5 tabs of 100 pixels on a bar 30 high.
class TabBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_bar = std::make_unique<TabBar>(nullptr, 5);
        m_bar->setGeometry(120, 0, 699, 30);
        // The widths have to be known before build(), which computes the positions from them.
        for (std::size_t i = 0; i < 5; ++i)
            m_bar->m_tabWidths[i] = 100;
        m_bar->build();
        // Connected after build(), so only changes made by a test are recorded. The index is read
        // inside the handler, which shows that it is already the new one by then.
        m_bar->m_onChange = [this](TabBar &b) { m_changes.push_back(b.m_activeIndex); };
    }

    // The point (5, 5) lies within a tab in both sizes. The event is handled before the call
    // returns.
    void press(int index, Qt::MouseButton button = Qt::LeftButton)
    {
        QWidget *tab = m_bar->m_instruments[static_cast<std::size_t>(index)];
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), tab->mapToGlobal(QPointF(5, 5)),
                      button, button, Qt::NoModifier);
        QApplication::sendEvent(tab, &e);
    }

    QRect bounds(int index) const
    {
        return m_bar->m_instruments[static_cast<std::size_t>(index)]->geometry();
    }

    std::unique_ptr<TabBar> m_bar;
    std::vector<int> m_changes;
};

TEST_F(TabBarTest, TabsStandOnePixelApartAndTheActiveOneIsLarger)
{
    // Each left edge is 2 + i * 101: 100 pixels of width and one of gap.
    EXPECT_EQ(m_bar->m_tabLefts, (std::vector<int>{2, 103, 204, 305, 406}));
    EXPECT_EQ(bounds(0), QRect(0, 0, 104, 30)); // tab 0 is active after Build
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(bounds(i), QRect(m_bar->m_tabLefts[static_cast<std::size_t>(i)], 4, 100, 26))
            << i;

    m_bar->setActive(1);
    EXPECT_EQ(bounds(0), QRect(2, 4, 100, 26));
    // The active tab grows by 2 pixels on both sides and 4 at the top: left 103 - 2 = 101, width
    // 100 + 4 = 104, height 26 + 4 = 30.
    EXPECT_EQ(bounds(1), QRect(101, 0, 104, 30));
    EXPECT_TRUE(m_bar->m_instruments[1]->m_active);
    EXPECT_FALSE(m_bar->m_instruments[0]->m_active);
}

TEST_F(TabBarTest, SetActiveNotifiesAlsoForTheActiveTabAndIgnoresBadIndexes)
{
    m_bar->setActive(3);
    m_bar->setActive(3);
    // -1 and 5 are the nearest values outside the valid range of 0 to 4.
    m_bar->setActive(-1);
    m_bar->setActive(5);
    EXPECT_EQ(m_changes, (std::vector<int>{3, 3}));
    EXPECT_EQ(m_bar->m_activeIndex, 3);
}

TEST_F(TabBarTest, PressingATabActivatesItUnlessItIsActive)
{
    // Unlike setActive(), a press on the active tab does not notify.
    press(0); // already active
    EXPECT_TRUE(m_changes.empty());
    press(4, Qt::RightButton); // any button
    EXPECT_EQ(m_changes, (std::vector<int>{4}));
    EXPECT_EQ(m_bar->m_activeIndex, 4);
    EXPECT_EQ(bounds(4), QRect(404, 0, 104, 30));
    EXPECT_EQ(bounds(0), QRect(2, 4, 100, 26));
}

TEST_F(TabBarTest, NoHandlerNoNotification)
{
    m_bar->m_onChange = nullptr;
    m_bar->setActive(2);
    EXPECT_EQ(m_bar->m_activeIndex, 2);
}

TEST_F(TabBarTest, ResizingRedrawsTheBackgroundAndKeepsTheTabs)
{
    m_bar->show(); // a hidden widget gets its resize event only when shown
    m_bar->resize(945, 30);
    // An assertion, since the pixels read below would lie outside a smaller picture.
    ASSERT_EQ(m_bar->m_background.size(), QSize(945, 30));
    EXPECT_EQ(QColor(m_bar->m_background.pixel(0, 29)), QColor(0x8F, 0x8F, 0x8F));
    EXPECT_EQ(QColor(m_bar->m_background.pixel(944, 29)), QColor(0x8F, 0x8F, 0x8F));
    // x = 900 is beyond the old width of 699, so this pixel exists only if the background was
    // drawn again.
    EXPECT_EQ(QColor(m_bar->m_background.pixel(900, 10)), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(bounds(2), QRect(204, 4, 100, 26));
}

// Also checks that the pixel has no colour. It uses EXPECT because gtest's ASSERT macros need a
// function returning void.
int grey(const QImage &img, int x, int y)
{
    const QRgb p = img.pixel(x, y);
    EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << x << "," << y;
    return qRed(p);
}

TEST_F(TabBarTest, InactivePictureHasTheGreyGradient)
{
    // No caption, so that every pixel is the gradient's.
    const QImage &img = m_bar->m_instruments[2]->m_normalPicture;
    ASSERT_EQ(img.size(), QSize(100, 26));
    // Two gradients with a white line at row 10 between them. The upper one falls by 3 per row,
    // from 245 in row 2 to 224 in row 9. The lower one starts at 220 in row 11 and reaches 220 -
    // 15 = 205 after 13 rows, in row 24.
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
        // Three columns per row, the outer two right beside the border, show that the grey depends
        // on the row alone.
        EXPECT_EQ(grey(img, 1, r.y), r.grey) << "row " << r.y;
        EXPECT_EQ(grey(img, 50, r.y), r.grey) << "row " << r.y;
        EXPECT_EQ(grey(img, 98, r.y), r.grey) << "row " << r.y;
    }
    for (const QPoint p : {QPoint(0, 0), QPoint(99, 12), QPoint(50, 25), QPoint(0, 25)})
        EXPECT_EQ(grey(img, p.x(), p.y()), 0x8F) << p.x() << "," << p.y();
}

TEST_F(TabBarTest, ActivePictureIsOpenAtTheBottom)
{
    const QImage &img = m_bar->m_instruments[2]->m_activePicture;
    ASSERT_EQ(img.size(), QSize(104, 30));
    for (const QPoint p :
         {QPoint(0, 0), QPoint(0, 29), QPoint(50, 0), QPoint(103, 0), QPoint(103, 29)})
        EXPECT_EQ(grey(img, p.x(), p.y()), 0x8F) << p.x() << "," << p.y();
    // The last row is white between the side borders, where an inactive tab has its bottom line.
    for (const QPoint p : {QPoint(1, 29), QPoint(50, 29), QPoint(102, 29), QPoint(1, 1)})
        EXPECT_EQ(grey(img, p.x(), p.y()), 255) << p.x() << "," << p.y();
}

TEST_F(TabBarTest, CaptionIsDrawnCentred)
{
    m_bar->m_captions[1] = QStringLiteral("Bearbeiten");
    m_bar->build();
    // Taken after build(), which draws the picture with the new caption.
    const QImage &img = m_bar->m_instruments[1]->m_normalPicture;
    // Start values that any dark pixel replaces. Without one, right stays below left and the
    // assertion after the loop reports it.
    int left = img.width();
    int right = -1;
    // The outermost pixels are left out because the border grey 0x8F is 143 and would count as
    // text. The gradient does not fall below 205, so the limit of 150 separates it from the
    // caption.
    for (int y = 1; y < img.height() - 1; ++y)
        for (int x = 1; x < img.width() - 1; ++x)
            if (qRed(img.pixel(x, y)) < 150) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left) << "no caption drawn";
    EXPECT_NEAR((left + right) / 2.0, img.width() / 2.0, 4.0);
}

} // namespace
