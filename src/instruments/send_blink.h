#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// The 150 ms confirmation bar that slides across the top of a host control. It owns itself and
// is deleted by its sixth tick; if the host (and with it the bar) is destroyed first, the
// animation ends without touching either again.
class SendBlink : public QObject
{
    Q_OBJECT
public:
    enum Mode { Sent = 1, NotConnected = 2, Invalid = 3 };

    // Starts one bar on host; the caller keeps no reference.
    static void create(QWidget *host, int width, int height, int mode);

    // Number of bars running now (for tests).
    static int running();
    // One tick of every running bar at once, as if each timer had fired (for tests, which must
    // not depend on the timers' speed).
    static void tickAll();

private:
    SendBlink(QWidget *host, int width, int height, int mode);
    ~SendBlink() override;
    void tick();

    QPointer<QWidget> m_bar;
    QTimer m_timer;
    int m_tickCount = 0;
    int m_stepWidth = 0;
};
