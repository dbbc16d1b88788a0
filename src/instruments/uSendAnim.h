#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// The 150 ms confirmation bar that slides across the top of a host control. It owns itself and
// is deleted by its sixth tick; if the host (and with it the bar) is destroyed first, the
// animation ends without touching either again.
class TAnim : public QObject
{
    Q_OBJECT
public:
    enum Mode { Sent = 1, NotConnected = 2, Invalid = 3 };

    // Starts one bar on host; the caller keeps no reference.
    static void Create(QWidget *host, int width, int height, int mode);

    // Number of bars running now (for tests).
    static int Running();
    // One tick of every running bar at once, as if each timer had fired (for tests, which must
    // not depend on the timers' speed).
    static void TickAll();

private:
    TAnim(QWidget *host, int width, int height, int mode);
    ~TAnim() override;
    void Tick();

    QPointer<QWidget> Bar;
    QTimer Timer;
    int TickCount = 0;
    int StepWidth = 0;
};
