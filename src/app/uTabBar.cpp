/*
 * Draws the mode tabs by hand and switches between them. Build turns widths and captions into
 * positions and has each tab prepare an inactive and an active picture, so painting only copies a
 * finished image. A click travels from the tab's pressed signal to TabPressed, while code calls
 * SetActive; both end in ChangeActive, which swaps the two geometries, updates ActiveIndex and
 * then calls OnChange.
 */
#include "app/uTabBar.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "instruments/uColors.h"

namespace {
constexpr TColor ColorEdge = 0x8F8F8F;
constexpr TColor ColorWhite = 0xFFFFFF;

// The caption centred as the tab's canvas measures it, on a transparent background.
void DrawCaption(QImage &picture, const QFont &font, const QString &text)
{
    QPainter p(&picture);
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetrics fm(font);
    const int x = (picture.width() - fm.horizontalAdvance(text)) / 2;
    const int y = (picture.height() - fm.height()) / 2;
    p.drawText(x, y + fm.ascent(), text);
}

// Both ends are included. Parts outside the image are clipped, because setPixel needs valid
// coordinates; an x1 below x0 draws nothing.
void HorizontalLine(QImage &img, int y, int x0, int x1, QRgb rgb)
{
    if (y < 0 || y >= img.height())
        return;
    for (int x = std::max(0, x0); x <= x1 && x < img.width(); ++x)
        img.setPixel(x, y, rgb);
}

void VerticalLine(QImage &img, int x, int y0, int y1, QRgb rgb)
{
    if (x < 0 || x >= img.width())
        return;
    for (int y = std::max(0, y0); y <= y1 && y < img.height(); ++y)
        img.setPixel(x, y, rgb);
}

QRgb Grey(int g)
{
    return qRgb(g, g, g);
}
} // namespace

TTabElement::TTabElement(TTabBar *bar) : QFrame(bar)
{
    setFrameShape(QFrame::NoFrame);
    DrawPictures();
}

void TTabElement::DrawPictures()
{
    // A tab of width 0 still gets one pixel, since QPainter cannot paint on a null QImage.
    const int w = std::max(1, width());
    const int h = std::max(1, height());
    const QRgb edge = ToQColor(ColorEdge).rgb();
    const QRgb white = ToQColor(ColorWhite).rgb();

    // Inactive: outline around a white fill, then a light gradient at the top and a darker one
    // below row 10; rows 1 and 10 stay white.
    NormalPicture = QImage(w, h, QImage::Format_RGB32);
    NormalPicture.fill(white);
    HorizontalLine(NormalPicture, 0, 0, w - 1, edge);
    HorizontalLine(NormalPicture, h - 1, 0, w - 1, edge);
    VerticalLine(NormalPicture, 0, 0, h - 1, edge);
    VerticalLine(NormalPicture, w - 1, 0, h - 1, edge);
    // Row 2 gets grey 245 and row 9 gets 224, three less per row. The lower band falls from 220 at
    // row 11 to 205 at row h - 2: with h = 24, row 22 gives 220 - 15 * 11 / 11.
    for (int y = 2; y <= 9; ++y)
        HorizontalLine(NormalPicture, y, 1, w - 2, Grey(245 - 3 * (y - 2)));
    // The divisor needs a tab higher than 13 pixels; a lower one keeps the white fill there.
    if (h > 13)
        for (int y = 11; y <= h - 2; ++y)
            HorizontalLine(NormalPicture, y, 1, w - 2, Grey(220 + (-15 * (y - 11)) / (h - 13)));
    DrawCaption(NormalPicture, font(), TabText);

    // Active: white, edged left, top and right only, so it opens into the ribbon below.
    ActivePicture = QImage(w + 4, h + 4, QImage::Format_RGB32);
    ActivePicture.fill(white);
    VerticalLine(ActivePicture, 0, 0, h + 3, edge);
    HorizontalLine(ActivePicture, 0, 0, w + 2, edge);
    VerticalLine(ActivePicture, w + 3, 0, h + 3, edge);
    DrawCaption(ActivePicture, font(), TabText);
    update();
}

void TTabElement::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, Active ? ActivePicture : NormalPicture);
}

void TTabElement::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    emit pressed(this);
}

TTabBar::TTabBar(QWidget *parent, int count) : QFrame(parent), Count(std::max(0, count))
{
    setFrameShape(QFrame::NoFrame);
    const auto n = static_cast<std::size_t>(Count);
    TabWidths.assign(n, 0);
    Captions.assign(n, QString());
    TabLefts.assign(n, 0);
    for (int i = 0; i < Count; ++i) {
        auto *tab = new TTabElement(this);
        connect(tab, &TTabElement::pressed, this, &TTabBar::TabPressed);
        tab->show();
        Elements.push_back(tab);
    }
}

void TTabBar::SetColor(TColor c)
{
    color_ = c;
    RedrawBackground();
}

void TTabBar::RedrawBackground()
{
    const int w = std::max(1, width());
    const int h = std::max(1, height());
    Background = QImage(w, h, QImage::Format_RGB32);
    Background.fill(ToQColor(color_));
    // The active tab reaches down over this line and has no bottom edge of its own, so the line is
    // interrupted beneath it.
    HorizontalLine(Background, h - 1, 0, w - 1, ToQColor(ColorEdge).rgb());
    update();
}

// The bar's height, TabWidths and Captions must be set before the call, since the tab geometry and
// pictures are derived from them here.
void TTabBar::Build()
{
    RedrawBackground();
    if (Count == 0)
        return;
    // Widths 80, 100 and 60 give the left edges 2, 83 and 184.
    TabLefts[0] = 2;
    for (std::size_t i = 1; i < TabLefts.size(); ++i)
        TabLefts[i] = TabLefts[i - 1] + TabWidths[i - 1] + 1;
    for (int i = 0; i < Count; ++i) {
        TTabElement *tab = Elements[static_cast<std::size_t>(i)];
        tab->Index = i;
        tab->TabText = Captions[static_cast<std::size_t>(i)];
        // DrawPictures reads the tab's current size, so the inactive geometry has to be set first.
        PlaceInactive(tab);
        tab->DrawPictures();
    }
    if (ActiveIndex >= 0 && ActiveIndex < Count) {
        TTabElement *tab = Elements[static_cast<std::size_t>(ActiveIndex)];
        tab->Active = true;
        PlaceActive(tab);
    }
}

void TTabBar::PlaceInactive(TTabElement *tab)
{
    const auto i = static_cast<std::size_t>(tab->Index);
    tab->setGeometry(TabLefts[i], 4, TabWidths[i], height() - 4);
}

void TTabBar::PlaceActive(TTabElement *tab)
{
    const auto i = static_cast<std::size_t>(tab->Index);
    // A tab with left edge 83 and width 100 stands at 81 with width 104 while active.
    tab->setGeometry(TabLefts[i] - 2, 0, TabWidths[i] + 4, height());
    // The active tab overlaps its neighbours by 2 pixels on each side.
    tab->raise();
}

// Expects a valid index; SetActive checks the range before it calls.
void TTabBar::ChangeActive(int index)
{
    if (ActiveIndex >= 0 && ActiveIndex < Count) {
        TTabElement *old = Elements[static_cast<std::size_t>(ActiveIndex)];
        // Hidden while flag and geometry change, so that the tab is not painted with a picture of
        // the wrong size.
        old->hide();
        old->Active = false;
        PlaceInactive(old);
        old->show();
    }
    ActiveIndex = index;
    TTabElement *tab = Elements[static_cast<std::size_t>(index)];
    tab->hide();
    tab->Active = true;
    PlaceActive(tab);
    tab->show();
    // Called last, so the handler finds ActiveIndex and the tabs already changed.
    if (OnChange)
        OnChange(*this);
}

void TTabBar::SetActive(int index)
{
    if (index < 0 || index >= Count)
        return;
    ChangeActive(index);
}

void TTabBar::TabPressed(TTabElement *tab)
{
    // A click on the active tab does nothing, whereas SetActive runs the whole change again.
    if (tab->Index == ActiveIndex)
        return;
    ChangeActive(tab->Index);
}

void TTabBar::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    RedrawBackground();
}

void TTabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, Background);
}
