#include "instruments/uSendAnim.h"

#include <QWidget>

#include <algorithm>
#include <vector>

#include "instruments/uShape.h"

namespace {
constexpr int TickMs = 25;
constexpr int Ticks = 6;
} // namespace

// Every animation not yet deleted, GUI thread only.
static std::vector<TAnim *> &liveAnims()
{
    static std::vector<TAnim *> list;
    return list;
}

void TAnim::Create(QWidget *host, int width, int height, int mode)
{
    if (!host)
        return;
    new TAnim(host, width, height, mode);
}

int TAnim::Running()
{
    return static_cast<int>(liveAnims().size());
}

void TAnim::TickAll()
{
    const std::vector<TAnim *> anims = liveAnims(); // a tick may end an animation
    for (TAnim *a : anims)
        if (a->Timer.isActive())
            a->Tick();
}

TAnim::TAnim(QWidget *host, int width, int height, int mode)
{
    liveAnims().push_back(this);
    auto *bar = new TShape(host);
    bar->setGeometry(width / 3, 0, width / 3, height);
    bar->SetPenVisible(false);
    switch (mode) {
    case Sent:
        bar->SetBrushColor(0x008000);
        break;
    case NotConnected:
        bar->SetBrushColor(0x00FFFF);
        break;
    case Invalid:
        bar->SetBrushColor(0x0000FF);
        break;
    default:
        break; // the shape's own brush
    }
    bar->raise();
    bar->show();
    Bar = bar;

    // The host takes the bar with it; the animation must then end without touching either.
    // Deleted later rather than at once: the host is in the middle of its own destruction.
    connect(host, &QObject::destroyed, this, [this] {
        Timer.stop();
        deleteLater();
    });

    Timer.setInterval(TickMs);
    connect(&Timer, &QTimer::timeout, this, &TAnim::Tick);
    Timer.start();
    TickCount = 0;
    StepWidth = bar->width() / 3;
}

TAnim::~TAnim()
{
    auto &live = liveAnims();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    delete Bar.data(); // null once the host has destroyed it
}

void TAnim::Tick()
{
    if (!Bar) {
        Timer.stop();
        deleteLater();
        return;
    }
    Bar->move(Bar->x() + StepWidth, Bar->y());
    ++TickCount;
    if (TickCount >= Ticks) {
        Timer.stop();
        // The bar goes now; the object itself once its timer's signal has returned.
        delete Bar.data();
        deleteLater();
    }
}
