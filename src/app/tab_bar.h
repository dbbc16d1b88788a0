#pragma once

#include <QFrame>
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

#include "core/instrument_core.h"

class TabBar;

// One tab of the mode bar. It draws one of two pictures made in advance: the inactive tab with
// its grey gradient, and the active tab, 4 pixels larger and open at the bottom so that it runs
// into the ribbon below. Owned by its bar (owner and parent).
class ModeTab : public QFrame
{
    Q_OBJECT
public:
    explicit ModeTab(TabBar *bar);

    int m_index = 0;
    bool m_active = false;
    QString m_tabText;
    QImage m_normalPicture;
    QImage m_activePicture;

    // Draws both pictures for the tab's current size (always called at the inactive size).
    void drawPictures();

signals:
    void pressed(ModeTab *tab);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
};

// The mode tab bar: Count tabs side by side with one pixel between them, one of them active.
// The creator fills m_tabWidths and Captions, then calls Build once. GUI thread only.
class TabBar : public QFrame
{
    Q_OBJECT
public:
    TabBar(QWidget *parent, int count);

    std::vector<ModeTab *> m_instruments;
    std::vector<int> m_tabWidths;
    std::vector<QString> m_captions;
    // Called after the active tab changed; none until the creator installs one.
    std::function<void(TabBar &)> m_onChange;
    int m_activeIndex = 0;
    const int m_count;
    std::vector<int> m_tabLefts;
    QImage m_background;

    void setColor(BgrColor c);
    BgrColor color() const { return m_color; }

    void build();
    // Makes the tab active and calls m_onChange, also when it already is the active tab. A
    // hidden tab is not made active.
    void setActive(int index);
    // Takes a tab out of the row (the tabs after it close up) or puts it back. A hidden tab cannot
    // be chosen; hiding the active tab leaves it active until another is chosen.
    void setTabHidden(int index, bool hidden);
    bool tabHidden(int index) const;
    void redrawBackground();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void tabPressed(ModeTab *tab);
    void changeActive(int index);
    void placeInactive(ModeTab *tab);
    void placeActive(ModeTab *tab);

    void placeTabs();

    BgrColor m_color = 0xC0C0C0;
    std::vector<bool> m_hidden;
};
