#pragma once

#include <QFrame>
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

#include "core/uElementCore.h"

class TTabBar;

// One tab of the mode bar. It draws one of two pictures made in advance: the inactive tab with
// its grey gradient, and the active tab, 4 pixels larger and open at the bottom so that it runs
// into the ribbon below. Owned by its bar (owner and parent).
class TTabElement : public QFrame
{
    Q_OBJECT
public:
    explicit TTabElement(TTabBar *bar);

    int Index = 0;
    bool Active = false;
    QString TabText;
    QImage NormalPicture;
    QImage ActivePicture;

    // Draws both pictures for the tab's current size (always called at the inactive size).
    void DrawPictures();

signals:
    void pressed(TTabElement *tab);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
};

// The mode tab bar: Count tabs side by side with one pixel between them, one of them active.
// The creator fills TabWidths and Captions, then calls Build once. GUI thread only.
class TTabBar : public QFrame
{
    Q_OBJECT
public:
    TTabBar(QWidget *parent, int count);

    std::vector<TTabElement *> Elements;
    std::vector<int> TabWidths;
    std::vector<QString> Captions;
    // Called after the active tab changed; none until the creator installs one.
    std::function<void(TTabBar &)> OnChange;
    int ActiveIndex = 0;
    const int Count;
    std::vector<int> TabLefts;
    QImage Background;

    void SetColor(TColor c);
    TColor Color() const { return color_; }

    void Build();
    // Makes the tab active and calls OnChange, also when it already is the active tab.
    void SetActive(int index);
    void RedrawBackground();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void TabPressed(TTabElement *tab);
    void ChangeActive(int index);
    void PlaceInactive(TTabElement *tab);
    void PlaceActive(TTabElement *tab);

    TColor color_ = 0xC0C0C0;
};
