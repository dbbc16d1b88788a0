/*
 * An application-wide event filter restarts a single-shot timer at the chosen kinds of input, and
 * the timer's expiry runs the callback.
 */
#include "app/input_watch.h"

#include <QCoreApplication>
#include <QEvent>

InputWatch::InputWatch(std::function<void()> afterInput) : m_afterInput(std::move(afterInput))
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(QuietMs);
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        if (m_afterInput)
            m_afterInput();
    });
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

InputWatch::~InputWatch()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool InputWatch::eventFilter(QObject *, QEvent *e)
{
    switch (e->type()) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::Drop:
        // Starting a running timer begins its interval anew: releases at 0, 100 and 250 ms give
        // one callback at about 550 ms.
        m_quiet.start();
        break;
    default:
        break;
    }
    return false;
}
