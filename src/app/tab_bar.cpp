/*
 * Draws and switches a row of clickable tabs, the active one of which looks joined to the area
 * below the bar. The bar works out where the tabs stand, and a tab only copies one of its two
 * ready pictures to the screen, so switching draws no gradient or caption anew. A mouse press
 * travels from the tab to the bar as a signal, and the bar decides whether to switch; setActive
 * leads to the same switch from code. Widths and captions have to be filled in before build, which
 * places the tabs first and then draws their pictures for the size they have by then.
 */
#include "app/tab_bar.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "instruments/colors.h"

namespace {
constexpr BgrColor ColorEdge = 0x8F8F8F;
constexpr BgrColor ColorWhite = 0xFFFFFF;

// The caption centred as the tab's canvas measures it, on a transparent background.
void drawCaption(QImage &picture, const QFont &font, const QString &text)
{
    QPainter p(&picture);
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetrics fm(font);
    const int x = (picture.width() - fm.horizontalAdvance(text)) / 2;
    const int y = (picture.height() - fm.height()) / 2;
    // drawText expects the baseline, so the ascent is added to the top of the centred text.
    p.drawText(x, y + fm.ascent(), text);
}

// Both ends are inclusive. The line is clipped to the picture, because setPixel is only valid for
// coordinates inside it.
void horizontalLine(QImage &img, int y, int x0, int x1, QRgb rgb)
{
    if (y < 0 || y >= img.height())
        return;
    for (int x = std::max(0, x0); x <= x1 && x < img.width(); ++x)
        img.setPixel(x, y, rgb);
}

void verticalLine(QImage &img, int x, int y0, int y1, QRgb rgb)
{
    if (x < 0 || x >= img.width())
        return;
    for (int y = std::max(0, y0); y <= y1 && y < img.height(); ++y)
        img.setPixel(x, y, rgb);
}

QRgb grey(int g)
{
    return qRgb(g, g, g);
}
} // namespace

ModeTab::ModeTab(TabBar *bar) : QFrame(bar)
{
    setFrameShape(QFrame::NoFrame);
    // Pictures without a caption for the size the tab starts with; build draws them again.
    drawPictures();
}

void ModeTab::drawPictures()
{
    const int w = std::max(1, width());
    const int h = std::max(1, height());
    const QRgb edge = toQColor(ColorEdge).rgb();
    const QRgb white = toQColor(ColorWhite).rgb();

    // Inactive: outline around a white fill, then a light gradient at the top and a darker one
    // below row 10; rows 1 and 10 stay white.
    m_normalPicture = QImage(w, h, QImage::Format_RGB32);
    m_normalPicture.fill(white);
    horizontalLine(m_normalPicture, 0, 0, w - 1, edge);
    horizontalLine(m_normalPicture, h - 1, 0, w - 1, edge);
    verticalLine(m_normalPicture, 0, 0, h - 1, edge);
    verticalLine(m_normalPicture, w - 1, 0, h - 1, edge);
    // The upper greys fall from 245 in row 2 to 224 in row 9. The lower ones fall from 220 in row
    // 11 to 205 in row h - 2, where (y - 11) equals the divisor h - 13. Columns 0 and w - 1 are
    // left out to keep the outline.
    for (int y = 2; y <= 9; ++y)
        horizontalLine(m_normalPicture, y, 1, w - 2, grey(245 - 3 * (y - 2)));
    // The divisor needs a tab higher than 13 pixels; a lower one keeps the white fill there.
    if (h > 13)
        for (int y = 11; y <= h - 2; ++y)
            horizontalLine(m_normalPicture, y, 1, w - 2, grey(220 + (-15 * (y - 11)) / (h - 13)));
    drawCaption(m_normalPicture, font(), m_tabText);

    // Active: white, edged left, top and right only, so it opens into the ribbon below.
    m_activePicture = QImage(w + 4, h + 4, QImage::Format_RGB32);
    // The 4 extra pixels match placeActive: a tab of 60 by 26 gets an active picture of 64 by 30.
    m_activePicture.fill(white);
    verticalLine(m_activePicture, 0, 0, h + 3, edge);
    horizontalLine(m_activePicture, 0, 0, w + 2, edge);
    verticalLine(m_activePicture, w + 3, 0, h + 3, edge);
    // The larger picture starts 2 pixels further left and 4 higher, so the centred caption keeps
    // its column and moves up by 2 pixels when the tab becomes active.
    drawCaption(m_activePicture, font(), m_tabText);
    update();
}

void ModeTab::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_active ? m_activePicture : m_normalPicture);
}

void ModeTab::mousePressEvent(QMouseEvent *e)
{
    // Accepting the press keeps it from going on to the bar underneath.
    e->accept();
    emit pressed(this);
}

TabBar::TabBar(QWidget *parent, int count) : QFrame(parent), m_count(std::max(0, count))
{
    setFrameShape(QFrame::NoFrame);
    const auto n = static_cast<std::size_t>(m_count);
    m_tabWidths.assign(n, 0);
    m_captions.assign(n, QString());
    m_tabLefts.assign(n, 0);
    m_hidden.assign(n, false);
    for (int i = 0; i < m_count; ++i) {
        auto *tab = new ModeTab(this);
        connect(tab, &ModeTab::pressed, this, &TabBar::tabPressed);
        tab->show();
        m_instruments.push_back(tab);
    }
}

void TabBar::setColor(BgrColor c)
{
    m_color = c;
    redrawBackground();
}

void TabBar::redrawBackground()
{
    const int w = std::max(1, width());
    const int h = std::max(1, height());
    m_background = QImage(w, h, QImage::Format_RGB32);
    m_background.fill(toQColor(m_color));
    // This edge shows only beside and between the tabs. They reach down to the last row, and the
    // active one covers it with white.
    horizontalLine(m_background, h - 1, 0, w - 1, toQColor(ColorEdge).rgb());
    update();
}

void TabBar::build()
{
    redrawBackground();
    if (m_count == 0)
        return;
    for (int i = 0; i < m_count; ++i) {
        ModeTab *tab = m_instruments[static_cast<std::size_t>(i)];
        tab->m_index = i;
        tab->m_tabText = m_captions[static_cast<std::size_t>(i)];
    }
    // Order matters: drawPictures takes the tab's current size, so the tabs must be placed, and
    // still be inactive, when it runs. The bar needs its height before this, as the tab height
    // comes from it.
    placeTabs();
    for (ModeTab *tab : m_instruments)
        tab->drawPictures();
    // An index out of range leaves the bar without an active tab. m_onChange is not called for
    // this first choice.
    if (m_activeIndex >= 0 && m_activeIndex < m_count) {
        ModeTab *tab = m_instruments[static_cast<std::size_t>(m_activeIndex)];
        tab->m_active = true;
        placeActive(tab);
    }
}

void TabBar::placeTabs()
{
    // Starting at 2 leaves room for the first tab to grow to the left when active. Widths 60, 80
    // and 70 give the lefts 2, 63 and 144; with the second tab hidden, the third moves to 63.
    int left = 2;
    for (std::size_t i = 0; i < m_tabLefts.size(); ++i) {
        m_tabLefts[i] = left;
        if (!m_hidden[i])
            left += m_tabWidths[i] + 1;
    }
    for (std::size_t i = 0; i < m_instruments.size(); ++i) {
        ModeTab *tab = m_instruments[i];
        if (tab->m_active)
            placeActive(tab);
        else
            placeInactive(tab);
        tab->setVisible(!m_hidden[i]);
    }
}

void TabBar::setTabHidden(int index, bool hidden)
{
    if (index < 0 || index >= m_count || m_hidden[static_cast<std::size_t>(index)] == hidden)
        return;
    // The active index stays as it is and m_onChange is not called; only places and visibility
    // change.
    m_hidden[static_cast<std::size_t>(index)] = hidden;
    placeTabs();
}

bool TabBar::tabHidden(int index) const
{
    return index >= 0 && index < m_count && m_hidden[static_cast<std::size_t>(index)];
}

void TabBar::placeInactive(ModeTab *tab)
{
    const auto i = static_cast<std::size_t>(tab->m_index);
    tab->setGeometry(m_tabLefts[i], 4, m_tabWidths[i], height() - 4);
}

void TabBar::placeActive(ModeTab *tab)
{
    const auto i = static_cast<std::size_t>(tab->m_index);
    tab->setGeometry(m_tabLefts[i] - 2, 0, m_tabWidths[i] + 4, height());
    // The active tab overlaps its neighbours by 2 pixels on each side.
    tab->raise();
}

// Expects a valid index, which both callers check.
void TabBar::changeActive(int index)
{
    if (m_activeIndex >= 0 && m_activeIndex < m_count) {
        ModeTab *old = m_instruments[static_cast<std::size_t>(m_activeIndex)];
        // Hidden while flag and geometry change, so that no picture is painted at the other one's
        // size.
        old->hide();
        old->m_active = false;
        placeInactive(old);
        old->setVisible(!m_hidden[static_cast<std::size_t>(m_activeIndex)]);
    }
    m_activeIndex = index;
    ModeTab *tab = m_instruments[static_cast<std::size_t>(index)];
    tab->hide();
    tab->m_active = true;
    placeActive(tab);
    tab->show();
    // Called last, so that the callback finds the new index and the tabs already in place.
    if (m_onChange)
        m_onChange(*this);
}

void TabBar::setActive(int index)
{
    if (index < 0 || index >= m_count || tabHidden(index))
        return;
    changeActive(index);
}

void TabBar::tabPressed(ModeTab *tab)
{
    // Unlike setActive, a press on the tab that is already active does nothing, so m_onChange is
    // not called again.
    if (tab->m_index == m_activeIndex || tabHidden(tab->m_index))
        return;
    changeActive(tab->m_index);
}

void TabBar::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    redrawBackground();
}

void TabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_background);
}
