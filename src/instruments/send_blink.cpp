#include "instruments/send_blink.h"

#include <QWidget>

#include <algorithm>
#include <vector>

#include "instruments/rectangle_shape.h"

namespace {
constexpr int TickMs = 25;
constexpr int Ticks = 6;
} // namespace

// Every animation not yet deleted, GUI thread only.
static std::vector<SendBlink *> &liveAnims()
{
    static std::vector<SendBlink *> list;
    return list;
}

void SendBlink::create(QWidget *host, int width, int height, int mode)
{
    if (!host)
        return;
    new SendBlink(host, width, height, mode);
}

int SendBlink::running()
{
    return static_cast<int>(liveAnims().size());
}

void SendBlink::tickAll()
{
    const std::vector<SendBlink *> anims = liveAnims(); // a tick may end an animation
    for (SendBlink *a : anims)
        if (a->m_timer.isActive())
            a->tick();
}

SendBlink::SendBlink(QWidget *host, int width, int height, int mode)
{
    liveAnims().push_back(this);
    auto *bar = new RectangleShape(host);
    bar->setGeometry(width / 3, 0, width / 3, height);
    bar->setPenVisible(false);
    switch (mode) {
    case Sent:
        bar->setBrushColor(0x008000);
        break;
    case NotConnected:
        bar->setBrushColor(0x00FFFF);
        break;
    case Invalid:
        bar->setBrushColor(0x0000FF);
        break;
    default:
        break; // the shape's own brush
    }
    bar->raise();
    bar->show();
    m_bar = bar;

    // The host takes the bar with it; the animation must then end without touching either.
    // Deleted later rather than at once: the host is in the middle of its own destruction.
    connect(host, &QObject::destroyed, this, [this] {
        m_timer.stop();
        deleteLater();
    });

    m_timer.setInterval(TickMs);
    connect(&m_timer, &QTimer::timeout, this, &SendBlink::tick);
    m_timer.start();
    m_tickCount = 0;
    m_stepWidth = bar->width() / 3;
}

SendBlink::~SendBlink()
{
    auto &live = liveAnims();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    delete m_bar.data(); // null once the host has destroyed it
}

void SendBlink::tick()
{
    if (!m_bar) {
        m_timer.stop();
        deleteLater();
        return;
    }
    m_bar->move(m_bar->x() + m_stepWidth, m_bar->y());
    ++m_tickCount;
    if (m_tickCount >= Ticks) {
        m_timer.stop();
        // The bar goes now; the object itself once its timer's signal has returned.
        delete m_bar.data();
        deleteLater();
    }
}
